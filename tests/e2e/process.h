// Child processes for end-to-end tests: started with a changed environment, their output
// captured, waited for with a timeout, stopped; and programs run to their end.
//
//     Process p = Process::Spawn({"xdotool", "getwindowfocus"}, {{{"DISPLAY", ":1"}}});
//     int code = p.WaitExit(5s);          // throws Failure after 5 s, with what it printed
//     RunResult r = Run({"xwininfo", "-root"}, 5s, {{"DISPLAY", ":1"}});
//
// Whatever is still running is killed when its owner goes, also when a test fails half-way (and
// by the kernel should the test process itself die).
#pragma once

#include "tests/e2e/failure.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

// Changes to a child's environment, applied in order: a value sets the variable, nullopt removes
// it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct SpawnOptions {
    EnvChanges env;
    // When set, stdout and stderr are appended to this file instead of being captured.
    std::string outputFile;
    // A descriptor the child gets as its fd 3 (Xvfb's -displayfd).
    int passFd = -1;
};

// A child process, its stdout and stderr captured through pipes.
class Process {
  public:
    // Throws Failure when the program cannot be started.
    static Process Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

    Process() = default;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process(); // kills it if it still runs

    pid_t Pid() const { return pid_; }
    const std::string& Name() const { return name_; }

    // Reaps it if it has ended.
    bool Exited();
    // The exit code, or 128 + the signal that ended it. Throws Failure after the timeout, leaving
    // the process running.
    int WaitExit(Ms timeout);
    void Signal(int signal);
    // SIGTERM, then SIGKILL when it has not ended within the grace time.
    void Stop(Ms grace);

    // Everything it printed so far.
    const std::string& Stdout();
    const std::string& Stderr();
    // Waits until done(stdout so far) holds. Throws Failure on timeout or when it exits first.
    void WaitForStdout(const std::function<bool(const std::string&)>& done, Ms timeout,
                       const std::string& what);

    // User plus system CPU time used so far, and the resident memory (from /proc).
    std::chrono::microseconds CpuTime() const;
    long RssKiB() const;

    // A description for failure messages: name, state and the tail of its output.
    std::string Report();

  private:
    void Drain(Ms wait);
    void CloseFds();
    void EndGroup();

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string name_;
    std::string stdout_;
    std::string stderr_;
    std::optional<int> exitCode_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end. Throws Failure when it cannot start or does not end in time.
RunResult Run(const std::vector<std::string>& argv, Ms timeout, const EnvChanges& env = {});

// Lines of text, split at '\n'; a last line without one is left out (it is still being written).
std::vector<std::string> CompleteLines(const std::string& text);

// Figures of a running process from /proc, for the tests and benchmarks that measure one.
// Voluntary context switches of all its threads: each is a sleep that ended. Throws Failure
// when its threads cannot be read (it has ended).
long WakeUps(pid_t pid);
// A field of its /proc status in KiB ("VmHWM", the peak of its resident memory; "VmPeak", of its
// address space), or -1 when there is none.
long StatusKiB(pid_t pid, const std::string& field);

// The end of a long text, for failure messages.
std::string Tail(const std::string& text, std::size_t chars = 2000);
// A command line as one string, for failure messages.
std::string Joined(const std::vector<std::string>& argv);
// Whether the program is on the PATH.
bool OnPath(const std::string& program);

// How often the waits look again: short enough not to slow the tests, long enough not to load
// the machine.
inline constexpr Ms kPollInterval{20};

// Looks until done() holds, every kPollInterval; false once the timeout has passed.
template <class Done> bool PollUntil(Done done, Ms timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

} // namespace e2e
