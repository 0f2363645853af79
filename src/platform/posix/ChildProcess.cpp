/*
 * Runs a child process with its standard streams on pipes. Start spawns it and keeps the parent's
 * pipe ends, and output is gathered in a buffer from which ReadLine cuts whole lines.
 * WaitForOutput looks at that buffer before it polls, since a line already read no longer makes
 * the pipe readable. The pid stays set until Wait has collected the child, and until then Start
 * refuses another one. The pipes outlive the child, so its last output can still be read after
 * Wait.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Clock.h"
#include "platform/ManualResetEvent.h"

extern char** environ;

namespace velmora::platform {

namespace {

// The reset to -1 makes a repeated close harmless; otherwise it could hit a descriptor that has
// since been given the same number.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads what is there within the deadline; false at end of file (ended set,
// when given) or time-out.
bool ReadSome(int fd, std::string& into, const Deadline& deadline, bool* ended = nullptr) {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, deadline.RemainingMsForPoll());
        if (rc < 0 && errno == EINTR) continue;
        // A time-out leaves ended untouched, which is how the caller tells it from the end of the
        // stream.
        if (rc <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (ended != nullptr) *ended = true;
            return false;
        }
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

}  // namespace

ChildProcess::ChildProcess() = default;

// Killing comes first so that the unlimited wait can finish, and the wait collects the child so
// that no zombie remains.
ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        int code = 0;
        Signal(ChildSignal::Kill);
        Wait(kWaitForever, code);
    }
    CloseFd(input_);
    CloseFd(output_);
    CloseFd(errors_);
}

SysError ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                             ChildErrors errors) {
    // A child that has exited but has not been collected by Wait still counts as running here.
    if (pid_ > 0) return SysError{EBUSY, "posix_spawn"};
    // The pipes of a child that has ended.
    CloseFd(input_);
    CloseFd(output_);
    CloseFd(errors_);
    int in[2], out[2], err[2];
    // Close-on-exec keeps the parent's ends out of the child, which would otherwise hold its own
    // input open and never see it end. The copies made by dup2 lose the flag and survive.
    if (::pipe2(in, O_CLOEXEC) != 0) return SysError::FromErrno("pipe2");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        SysError e = SysError::FromErrno("pipe2");
        ::close(in[0]);
        ::close(in[1]);
        return e;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        SysError e = SysError::FromErrno("pipe2");
        for (int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        return e;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (errors == ChildErrors::Pipe)
        ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns its error code instead of setting errno, and does not search PATH. The
    // child's ends are closed afterwards in either case: a write end left open here would keep the
    // output from ever ending.
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        for (int fd : {in[1], out[0], err[0]})
            ::close(fd);
        return SysError{rc, "posix_spawn"};
    }
    pid_ = pid;
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
    outputBuffer_.clear();
    outputEnded_ = false;
    // The pipe for errors is made in both modes; when the child inherits the stream, nothing
    // writes to it and ReadErrors returns empty at once.
    if (errors == ChildErrors::Inherit) CloseFd(errors_);
    return {};
}

// The pipe is in blocking mode, so this waits without limit while it is full and the child does
// not read.
SysError ChildProcess::WriteInput(const std::string& text) {
    if (input_ < 0) return SysError{EBADF, "write"};
    std::size_t done = 0;
    while (done < text.size()) {
        // Writing to a child that has ended raises SIGPIPE unless the caller
        // ignores it (WatchTerminationSignals does).
        const ssize_t n = ::write(input_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SysError::FromErrno("write");
        done += static_cast<std::size_t>(n);
    }
    return {};
}

void ChildProcess::CloseInput() {
    CloseFd(input_);
}

// With "ab\ncd" buffered, the line is "ab" and "cd" stays for the next call, also after a
// time-out. A last line without a line end is not delivered.
bool ChildProcess::ReadLine(std::string& line, int timeoutMs) {
    const Deadline deadline(timeoutMs);
    for (;;) {
        const std::size_t end = outputBuffer_.find('\n');
        if (end != std::string::npos) {
            line = outputBuffer_.substr(0, end);
            outputBuffer_.erase(0, end + 1);
            return true;
        }
        if (!ReadSome(output_, outputBuffer_, deadline, &outputEnded_)) return false;
    }
}

// Whole lines still buffered put off the end, so a caller can read until this holds without losing
// one.
bool ChildProcess::OutputEnded() const {
    return outputEnded_ && outputBuffer_.find('\n') == std::string::npos;
}

bool ChildProcess::WaitForOutput(const std::vector<ChildProcess*>& children,
                                 const ManualResetEvent& stop, int timeoutMs) {
    std::vector<pollfd> fds;
    fds.push_back({stop.Fd(), POLLIN, 0});
    for (const ChildProcess* child : children) {
        // A whole line already read, or an end not yet taken: no need to wait.
        if (child->outputBuffer_.find('\n') != std::string::npos) return true;
        if (child->output_ >= 0 && !child->outputEnded_) fds.push_back({child->output_, POLLIN, 0});
    }
    const Deadline deadline(timeoutMs);
    for (;;) {
        const int rc = ::poll(fds.data(), fds.size(), deadline.RemainingMsForPoll());
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        // Slot 0 is the stop event, so it wins over output that is ready at the same moment. A
        // hang-up of a child's pipe also counts as output.
        return fds[0].revents == 0;
    }
}

std::string ChildProcess::ReadErrors(int timeoutMs) {
    const Deadline deadline(timeoutMs);
    std::string text;
    while (ReadSome(errors_, text, deadline)) {
    }
    return text;
}

void ChildProcess::Signal(ChildSignal signal) {
    // kill would take 0 as the caller's process group and -1 as every process it may signal.
    if (pid_ <= 0) return;
    const int number = signal == ChildSignal::Interrupt   ? SIGINT
                       : signal == ChildSignal::Terminate ? SIGTERM
                                                          : SIGKILL;
    ::kill(pid_, number);
}

bool ChildProcess::Wait(int timeoutMs, int& exitCode) {
    // With no child to wait for, exitCode is left as it was.
    if (pid_ <= 0) return true;
    const Deadline deadline(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t rc = ::waitpid(pid_, &status, WNOHANG);
        if (rc == pid_) {
            // An exit with 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137, as shells report
            // it.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
            return true;
        }
        // The status cannot be had, for example because it was collected elsewhere, so the child
        // is given up with -1.
        if (rc < 0 && errno != EINTR) {
            pid_ = -1;
            exitCode = -1;
            return true;
        }
        // Tested after waitpid, so even a time-out of 0 looks once.
        if (deadline.Expired()) return false;
        SleepMs(5);
    }
}

}  // namespace velmora::platform
