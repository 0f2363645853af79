// A program started as a child process with its standard streams on pipes:
// for tests and scripts that drive another executable of this project by its
// standard input and read its output line by line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ManualResetEvent.h"
#include "platform/SysError.h"

namespace velmora::platform {

// Where a child's standard error goes.
enum class ChildErrors { Pipe, Inherit };

enum class ChildSignal { Interrupt, Terminate, Kill };

class ChildProcess {
  public:
    ChildProcess();
    ~ChildProcess();  // kills and reaps a child that is still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program (a path) with the given arguments; standard input,
    // output and error are pipes to this object. The environment is inherited.
    // On Windows the child is also put in a job object that ends it when this
    // process ends, however this one ends.
    // Once a child has ended (Wait), the object can start another.
    // With ChildErrors::Inherit, the child writes to this process's standard
    // error and ReadErrors returns nothing.
    SysError Start(const std::string& program, const std::vector<std::string>& args,
                   ChildErrors errors = ChildErrors::Pipe);

    SysError WriteInput(const std::string& text);
    void CloseInput();

    // The next line of standard output, without its line end. False when none
    // came within timeoutMs or the output has ended.
    bool ReadLine(std::string& line, int timeoutMs);
    // True once standard output has ended and every line of it has been read.
    bool OutputEnded() const;
    // All of standard error up to its end (the child's exit), at most timeoutMs.
    std::string ReadErrors(int timeoutMs);

    // Interrupt and Terminate ask the child to stop as SIGINT and SIGTERM do
    // (on Windows: AskProcessToStop); Kill ends it at once.
    void Signal(ChildSignal signal);

    // Waits up to timeoutMs for the child to end. exitCode is its exit status,
    // or 128 + the signal number when a signal ended it. False on time-out.
    bool Wait(int timeoutMs, int& exitCode);
    bool Running() const { return pid_ > 0; }
    int Pid() const { return pid_; }

    // Waits until a line of any of the children can be read (or one's
    // output has ended), stop is set, or timeoutMs passes. False on time-out
    // or when stop was set.
    static bool WaitForOutput(const std::vector<ChildProcess*>& children,
                              const ManualResetEvent& stop, int timeoutMs);

  private:
    int pid_ = -1;
#ifdef _WIN32
    struct Pipes;  // the process's handle and its pipes (win32/ChildProcess.cpp)
    std::unique_ptr<Pipes> pipes_;
#else
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
#endif
    std::string outputBuffer_;
    bool outputEnded_ = false;
};

}  // namespace velmora::platform
