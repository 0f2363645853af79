// A child process on Windows: CreateProcess with its standard output and
// error on named pipes that this side reads overlapped (so that several
// children and a stop event are waited for in one WaitForMultipleObjects),
// standard input on an anonymous pipe, and every child in one job object that
// ends it when this process ends.
#include "platform/ChildProcess.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "CommandLine.h"
#include "StopEvent.h"
#include "platform/Clock.h"
#include "platform/ManualResetEvent.h"

namespace velmora::platform {

namespace {

// The exit status of a child ended by Kill: 128 + SIGKILL, as on POSIX.
constexpr UINT kKilledExitCode = 137;

void CloseIfOpen(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handle = nullptr;
}

// The job that every child of this process is put in: when the last handle to
// it closes, with this process's end, the system ends the children too.
HANDLE ChildrenJob() {
    static const HANDLE job = [] {
        HANDLE created = ::CreateJobObjectW(nullptr, nullptr);
        if (created == nullptr) return created;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        ::SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits,
                                  sizeof limits);
        return created;
    }();
    return job;
}

}  // namespace

// A pipe end read with overlapped I/O: at most one read is under way, and it
// stays under way between calls, its event signalled when it completes.
class OverlappedReader {
  public:
    OverlappedReader() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~OverlappedReader() {
        Close();
        CloseIfOpen(event_);
    }
    OverlappedReader(const OverlappedReader&) = delete;
    OverlappedReader& operator=(const OverlappedReader&) = delete;

    void Open(HANDLE pipe) {
        Close();
        pipe_ = pipe;
        ended_ = false;
    }
    void Close() {
        if (pipe_ == nullptr) return;
        if (pending_) {
            ::CancelIo(pipe_);
            DWORD n = 0;
            ::GetOverlappedResult(pipe_, &overlapped_, &n, TRUE);
            pending_ = false;
        }
        CloseIfOpen(pipe_);
    }
    bool Ended() const { return pipe_ == nullptr || ended_; }
    HANDLE Event() const { return event_; }

    // Starts a read unless one is under way. True when bytes were appended
    // at once; Ended() tells when the other end has closed.
    bool Start(std::string& into) {
        if (Ended() || pending_) return false;
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_;
        ::ResetEvent(event_);
        DWORD n = 0;
        if (::ReadFile(pipe_, buffer_, sizeof buffer_, &n, &overlapped_)) {
            into.append(buffer_, n);
            return n > 0;
        }
        if (::GetLastError() == ERROR_IO_PENDING)
            pending_ = true;
        else
            ended_ = true;  // ERROR_BROKEN_PIPE: the writer has closed
        return false;
    }

    // Bytes within the deadline; false at the end or on time-out.
    bool ReadSome(std::string& into, const Deadline& deadline) {
        if (Start(into)) return true;
        if (!pending_) return false;
        const int ms = deadline.RemainingMsForPoll();
        if (::WaitForSingleObject(event_, ms < 0 ? INFINITE : static_cast<DWORD>(ms)) !=
            WAIT_OBJECT_0)
            return false;
        return Finish(into);
    }

    // Takes the read under way once its event is signalled.
    bool Finish(std::string& into) {
        pending_ = false;
        DWORD n = 0;
        if (!::GetOverlappedResult(pipe_, &overlapped_, &n, FALSE)) {
            ended_ = true;
            return false;
        }
        into.append(buffer_, n);
        return n > 0;
    }
    bool Pending() const { return pending_; }

  private:
    HANDLE pipe_ = nullptr;
    HANDLE event_;
    OVERLAPPED overlapped_{};
    char buffer_[4096];
    bool pending_ = false;
    bool ended_ = false;
};

struct ChildProcess::Pipes {
    HANDLE process = nullptr;
    HANDLE stop = nullptr;  // the child's stop event, held while it runs
    HANDLE input = nullptr;
    OverlappedReader output;
    OverlappedReader errors;

    ~Pipes() {
        CloseIfOpen(process);
        CloseIfOpen(stop);
        CloseIfOpen(input);
    }
};

namespace {

// A pipe whose read end (for this process, overlapped) and write end (for the
// child, inheritable) are returned; false with the error left in
// GetLastError.
bool MakeReadPipe(HANDLE& readEnd, HANDLE& writeEnd) {
    static std::atomic<unsigned> serial{0};
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"\\\\.\\pipe\\velmora-child-%lu-%u",
                  ::GetCurrentProcessId(), serial.fetch_add(1));
    readEnd = ::CreateNamedPipeW(
        name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 65536, 0, nullptr);
    if (readEnd == INVALID_HANDLE_VALUE) {
        readEnd = nullptr;
        return false;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    writeEnd = ::CreateFileW(name, GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (writeEnd == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        CloseIfOpen(readEnd);
        writeEnd = nullptr;
        ::SetLastError(error);
        return false;
    }
    return true;
}

// This process's standard error as an inheritable handle for a child, or the
// null device when it has none (a program without a console).
HANDLE InheritableErrors() {
    HANDLE own = ::GetStdHandle(STD_ERROR_HANDLE);
    HANDLE copy = nullptr;
    if (own != nullptr && own != INVALID_HANDLE_VALUE &&
        ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                          DUPLICATE_SAME_ACCESS))
        return copy;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    copy = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return copy == INVALID_HANDLE_VALUE ? nullptr : copy;
}

// Starts the child suspended with exactly the three handles inherited.
bool CreateSuspended(const std::string& program, const std::vector<std::string>& args, HANDLE in,
                     HANDLE out, HANDLE err, PROCESS_INFORMATION& info) {
    std::wstring line = CommandLine(program, args);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in;
    startup.StartupInfo.hStdOutput = out;
    startup.StartupInfo.hStdError = err;
    // Only these handles: a child started at the same time from another
    // thread must not hold this one's pipes open.
    HANDLE inherited[] = {in, out, err};
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
    const bool listed = size > 0 && ::InitializeProcThreadAttributeList(list, 1, 0, &size) &&
                        ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                    inherited, sizeof inherited, nullptr, nullptr);
    if (listed) {
        startup.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    // No application name: the system finds the program as the command line
    // names it, ".exe" added.
    const BOOL created = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags,
                                          nullptr, nullptr, &startup.StartupInfo, &info);
    const DWORD error = ::GetLastError();
    if (listed) ::DeleteProcThreadAttributeList(list);
    ::SetLastError(error);
    return created != FALSE;
}

}  // namespace

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        int code = 0;
        Signal(ChildSignal::Kill);
        Wait(kWaitForever, code);
    }
}

SysError ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                             ChildErrors errors) {
    if (pid_ > 0) return SysError{ERROR_BUSY, "CreateProcess"};
    // The pipes of a child that has ended.
    pipes_ = std::make_unique<Pipes>();
    outputBuffer_.clear();
    outputEnded_ = false;

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr;
    HANDLE childOut = nullptr;
    HANDLE childErr = nullptr;
    HANDLE outputRead = nullptr;
    HANDLE errorsRead = nullptr;
    auto fail = [&](const char* op) {
        const SysError e = SysError::Last(op);
        for (HANDLE* h : {&childIn, &childOut, &childErr, &outputRead, &errorsRead})
            CloseIfOpen(*h);
        pipes_.reset();
        return e;
    };
    if (!::CreatePipe(&childIn, &pipes_->input, &inherit, 0)) return fail("CreatePipe");
    ::SetHandleInformation(pipes_->input, HANDLE_FLAG_INHERIT, 0);
    if (!MakeReadPipe(outputRead, childOut)) return fail("CreateNamedPipe");
    if (errors == ChildErrors::Pipe) {
        if (!MakeReadPipe(errorsRead, childErr)) return fail("CreateNamedPipe");
    } else if ((childErr = InheritableErrors()) == nullptr) {
        return fail("DuplicateHandle");
    }

    PROCESS_INFORMATION info{};
    if (!CreateSuspended(program, args, childIn, childOut, childErr, info))
        return fail("CreateProcess");
    for (HANDLE* h : {&childIn, &childOut, &childErr})
        CloseIfOpen(*h);
    // Its stop event exists before it runs, so that a stop asked at once is
    // not lost; and it is in the job before it can start children of its own.
    pipes_->stop = ::CreateEventW(nullptr, TRUE, FALSE, StopEventName(info.dwProcessId).c_str());
    if (const HANDLE job = ChildrenJob()) ::AssignProcessToJobObject(job, info.hProcess);
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);

    pipes_->process = info.hProcess;
    pipes_->output.Open(outputRead);
    if (errorsRead != nullptr) pipes_->errors.Open(errorsRead);
    pid_ = static_cast<int>(info.dwProcessId);
    return {};
}

SysError ChildProcess::WriteInput(const std::string& text) {
    if (!pipes_ || pipes_->input == nullptr) return SysError{ERROR_INVALID_HANDLE, "WriteFile"};
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD n = 0;
        if (!::WriteFile(pipes_->input, text.data() + done, static_cast<DWORD>(text.size() - done),
                         &n, nullptr))
            return SysError::Last("WriteFile");
        done += n;
    }
    return {};
}

void ChildProcess::CloseInput() {
    if (pipes_) CloseIfOpen(pipes_->input);
}

bool ChildProcess::ReadLine(std::string& line, int timeoutMs) {
    const Deadline deadline(timeoutMs);
    for (;;) {
        const std::size_t end = outputBuffer_.find('\n');
        if (end != std::string::npos) {
            // The C runtime's text mode ends a line with CR LF.
            const std::size_t length = end > 0 && outputBuffer_[end - 1] == '\r' ? end - 1 : end;
            line = outputBuffer_.substr(0, length);
            outputBuffer_.erase(0, end + 1);
            return true;
        }
        if (!pipes_) return false;
        const bool read = pipes_->output.ReadSome(outputBuffer_, deadline);
        if (pipes_->output.Ended()) outputEnded_ = true;
        if (!read) return false;
    }
}

bool ChildProcess::OutputEnded() const {
    return outputEnded_ && outputBuffer_.find('\n') == std::string::npos;
}

bool ChildProcess::WaitForOutput(const std::vector<ChildProcess*>& children,
                                 const ManualResetEvent& stop, int timeoutMs) {
    std::vector<HANDLE> handles{static_cast<HANDLE>(stop.Handle())};
    for (ChildProcess* child : children) {
        // A whole line already read, or an end not yet taken: no need to wait.
        if (child->outputBuffer_.find('\n') != std::string::npos) return true;
        if (!child->pipes_ || child->outputEnded_) continue;
        OverlappedReader& output = child->pipes_->output;
        const bool read = output.Start(child->outputBuffer_);
        if (output.Ended()) child->outputEnded_ = true;
        if (read || child->outputEnded_) return true;
        if (output.Pending()) handles.push_back(output.Event());
    }
    if (handles.size() > MAXIMUM_WAIT_OBJECTS) return true;  // more than a gang has: look again
    const Deadline deadline(timeoutMs);
    const int ms = deadline.RemainingMsForPoll();
    const DWORD rc = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                              FALSE, ms < 0 ? INFINITE : static_cast<DWORD>(ms));
    if (rc == WAIT_TIMEOUT || rc == WAIT_FAILED) return false;
    // The stop event comes first: set, it wins over output.
    return rc != WAIT_OBJECT_0 && !stop.IsSet();
}

std::string ChildProcess::ReadErrors(int timeoutMs) {
    const Deadline deadline(timeoutMs);
    std::string text;
    if (!pipes_) return text;
    while (pipes_->errors.ReadSome(text, deadline)) {
    }
    return text;
}

void ChildProcess::Signal(ChildSignal signal) {
    if (pid_ <= 0 || !pipes_) return;
    if (signal == ChildSignal::Kill)
        ::TerminateProcess(pipes_->process, kKilledExitCode);
    else
        ::SetEvent(pipes_->stop);
}

bool ChildProcess::Wait(int timeoutMs, int& exitCode) {
    if (pid_ <= 0) return true;
    const DWORD rc =
        ::WaitForSingleObject(pipes_->process, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
    if (rc == WAIT_TIMEOUT) return false;
    DWORD code = 0;
    exitCode = rc == WAIT_OBJECT_0 && ::GetExitCodeProcess(pipes_->process, &code)
                   ? static_cast<int>(code)
                   : -1;
    CloseIfOpen(pipes_->process);
    CloseIfOpen(pipes_->stop);
    pid_ = -1;
    return true;
}

}  // namespace velmora::platform
