/*
 * Runs a program in this process's place by starting it as a child, waiting for it to end and then
 * exiting with its code. The child inherits copies of the three standard handles, which are closed
 * here whether or not it started. A return to the caller therefore means that the program was not
 * started.
 */
#include "platform/ExecInstead.h"

#include <windows.h>

#include <cstdio>

#include "CommandLine.h"

namespace velmora::platform {

namespace {

HANDLE InheritableCopy(DWORD which) {
    const HANDLE own = ::GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own == nullptr || own == INVALID_HANDLE_VALUE ||
        !::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

}  // namespace

SysError ExecInstead(const std::string& program, const std::vector<std::string>& args) {
    // Kept in a variable because CreateProcessW may write into the command line it is given.
    std::wstring line = CommandLine(program, args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = InheritableCopy(STD_INPUT_HANDLE);
    startup.hStdOutput = InheritableCopy(STD_OUTPUT_HANDLE);
    startup.hStdError = InheritableCopy(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    // No application name: the system finds the program as the command line
    // names it, ".exe" added.
    const BOOL created = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &startup, &info);
    // Taken before the copies are closed, since CloseHandle may overwrite the last error.
    const SysError error = created ? SysError{} : SysError::Last("CreateProcess");
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (h != nullptr) ::CloseHandle(h);
    if (!created) return error;
    ::CloseHandle(info.hThread);
    // Ctrl+C reaches the program through the console; this process only
    // waits for it.
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    ::WaitForSingleObject(info.hProcess, INFINITE);
    // Stays 1 if the exit code cannot be read.
    DWORD code = 1;
    ::GetExitCodeProcess(info.hProcess, &code);
    std::fflush(nullptr);
    ::ExitProcess(code);
}

}  // namespace velmora::platform
