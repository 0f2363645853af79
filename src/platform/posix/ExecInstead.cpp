/*
 * Replaces the running process with another program; it returns only when that has failed.
 */
#include "platform/ExecInstead.h"

#include <unistd.h>

#include <cerrno>

namespace velmora::platform {

SysError ExecInstead(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all;
    all.reserve(args.size() + 1);
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, which must not change from here until execv. The list
    // has to end with a null pointer.
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    return SysError{errno, "execv"};
}

}  // namespace velmora::platform
