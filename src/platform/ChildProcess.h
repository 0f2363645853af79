// A program started as a child process with its standard streams on pipes:
// for tests and scripts that drive another executable of this project by its
// standard input and read its output line by line.
#pragma once

#include <string>
#include <vector>

#include "platform/SysError.h"

namespace velmora::platform {

enum class ChildSignal { Interrupt, Terminate, Kill };

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();  // kills and reaps a child that is still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program (a path) with the given arguments; standard input,
    // output and error are pipes to this object. The environment is inherited.
    // Once a child has ended (Wait), the object can start another.
    SysError Start(const std::string& program, const std::vector<std::string>& args);

    SysError WriteInput(const std::string& text);
    void CloseInput();

    // The next line of standard output, without its line end. False when none
    // came within timeoutMs or the output has ended.
    bool ReadLine(std::string& line, int timeoutMs);
    // All of standard error up to its end (the child's exit), at most timeoutMs.
    std::string ReadErrors(int timeoutMs);

    void Signal(ChildSignal signal);

    // Waits up to timeoutMs for the child to end. exitCode is its exit status,
    // or 128 + the signal number when a signal ended it. False on time-out.
    bool Wait(int timeoutMs, int& exitCode);
    bool Running() const { return pid_ > 0; }

  private:
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::string outputBuffer_;
};

}  // namespace velmora::platform
