/*
 * Forks and execs a child, then follows it through two non-blocking pipes and waitpid, with no
 * thread of its own. Drain moves whatever the pipes hold into stdout_ and stderr_, and the waits
 * alternate it with Exited, which reaps the child and stores its code. Output is therefore
 * gathered just while some method is being called. pid_ keeps its value after the reaping, since
 * it also names the process group that EndGroup kills. The free functions at the end read /proc or
 * wrap Process for a single run.
 */
#include "tests/e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace e2e {

// A cut text is three characters longer than asked: Tail("abcdef", 2) gives "...ef".
std::string Tail(const std::string& text, std::size_t chars) {
    return text.size() <= chars ? text : "..." + text.substr(text.size() - chars);
}

std::string Joined(const std::vector<std::string>& argv) {
    std::string s;
    for (const auto& a : argv)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

// An unset PATH falls back to /usr/bin:/bin. Empty entries are skipped, so the current directory
// is not searched through them.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

namespace {

using Clock = std::chrono::steady_clock;

// Starts from a copy of the test process's own environment, which itself stays unchanged.
std::vector<std::string> Environment(const EnvChanges& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    for (const auto& change : changes) {
        // Not a structured binding: clang 14 cannot capture one in the lambda.
        const std::string& name = change.first;
        const auto& value = change.second;
        // The '=' right after the name keeps a change to DISPLAY from removing DISPLAY_X=1.
        // Erasing before adding leaves one entry per changed name, so the last change to a name
        // wins.
        std::erase_if(env, [&](const std::string& entry) {
            return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
                   entry[name.size()] == '=';
        });
        if (value)
            env.push_back(name + "=" + *value);
    }
    return env;
}

// The pointers lead into the strings themselves, so the vector must outlive them and stay
// unmodified until exec. exec finds the end of the list by the closing nullptr.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

long StatField(pid_t pid, int field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses: fields are counted after its last ')'.
    auto close = stat.rfind(')');
    if (close == std::string::npos)
        throw Failure("cannot read /proc/" + std::to_string(pid) + "/stat");
    // The first word after the ')' is field 3, so the loop starts counting there: field 14 is the
    // twelfth word read.
    std::istringstream rest(stat.substr(close + 1));
    std::string value;
    for (int i = 3; i <= field; ++i)
        rest >> value;
    return std::stol(value);
}

} // namespace

Process Process::Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
    if (argv.empty())
        throw Failure("nothing to run");
    // Copies, because exec wants writable char pointers. All of this is built before the fork,
    // which leaves the child no memory to allocate.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = Environment(options.env);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);

    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int status[2];
    int logFd = -1;
    // With an output file no pipes are made: out_ and err_ stay -1, and Stdout and Stderr stay
    // empty.
    if (!options.outputFile.empty()) {
        logFd = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (logFd < 0)
            throw Failure("cannot open " + options.outputFile + ": " + std::strerror(errno));
    } else if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw Failure(std::string("pipe: ") + std::strerror(errno));
    }
    // Tells the parent why exec failed; closed by a successful exec.
    if (pipe2(status, O_CLOEXEC) != 0)
        throw Failure(std::string("pipe: ") + std::strerror(errno));

    // Taken before the fork: should the parent die before the child's prctl takes effect, no death
    // signal would come, but getppid then differs and the child quits.
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0)
        throw Failure(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // Nothing may outlive a test run that was killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // Makes the child leader of a group whose id is its own pid, which EndGroup relies on.
        setpgid(0, 0);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        // The copies made by dup2 do not inherit close-on-exec, so 0, 1 and 2 survive the exec
        // while the original descriptors close.
        dup2(logFd >= 0 ? logFd : out[1], 1);
        dup2(logFd >= 0 ? logFd : err[1], 2);
        if (options.passFd >= 0)
            dup2(options.passFd, 3);
        execvpe(argp[0], argp.data(), envp.data());
        int e = errno;
        (void)!write(status[1], &e, sizeof e);
        _exit(127);
    }
    // The parent must drop its own write ends: a copy kept here would hold back the end of file,
    // on status for the read below and on the output pipes for Drain.
    close(status[1]);
    if (logFd >= 0)
        close(logFd);
    else {
        close(out[1]);
        close(err[1]);
    }
    // Blocks until the exec is decided: 0 bytes mean it succeeded, a whole int is the errno of the
    // failure. The child's setpgid has therefore run by the time Spawn returns.
    int childErrno = 0;
    ssize_t n;
    do
        n = read(status[0], &childErrno, sizeof childErrno);
    while (n < 0 && errno == EINTR);
    close(status[0]);
    if (n == sizeof childErrno) {
        // The child is exiting with 127; it is reaped here because no Process will own it.
        waitpid(pid, nullptr, 0);
        if (logFd < 0) {
            close(out[0]);
            close(err[0]);
        }
        throw Failure("cannot run " + argv[0] + ": " + std::strerror(childErrno));
    }

    Process p;
    p.pid_ = pid;
    p.name_ = std::filesystem::path(argv[0]).filename().string();
    if (logFd < 0) {
        p.out_ = out[0];
        p.err_ = err[0];
        // Lets Drain read until the pipe is empty without blocking. The child's write ends are not
        // affected.
        fcntl(p.out_, F_SETFL, O_NONBLOCK);
        fcntl(p.err_, F_SETFL, O_NONBLOCK);
    }
    return p;
}

Process::Process(Process&& other) noexcept {
    *this = std::move(other);
}

// The process held so far is killed and reaped before its pid is overwritten. The source is left
// with pid -1 and no descriptors, so its destructor does nothing. The move constructor relies on
// this too, starting from the default members.
Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        if (pid_ > 0 && !exitCode_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        EndGroup();
        CloseFds();
        pid_ = std::exchange(other.pid_, -1);
        out_ = std::exchange(other.out_, -1);
        err_ = std::exchange(other.err_, -1);
        name_ = std::move(other.name_);
        stdout_ = std::move(other.stdout_);
        stderr_ = std::move(other.stderr_);
        exitCode_ = std::exchange(other.exitCode_, std::nullopt);
    }
    return *this;
}

// Waiting after the kill leaves no zombie behind. The group is ended even when the child itself
// exited long ago.
Process::~Process() {
    if (pid_ > 0 && !exitCode_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    EndGroup();
    CloseFds();
}

// The check on pid_ matters: negating -1 would address process 1, and 0 the test's own group.
void Process::EndGroup() {
    // What it started in its process group (a window manager's message bus, say) ends with it.
    if (pid_ > 0)
        kill(-pid_, SIGKILL);
}

void Process::CloseFds() {
    if (out_ >= 0)
        close(out_);
    if (err_ >= 0)
        close(err_);
    out_ = err_ = -1;
}

// The code is kept because a child can be reaped once only. A Process that holds no child counts
// as exited. A child ended by SIGKILL (9) gives 137.
bool Process::Exited() {
    if (exitCode_)
        return true;
    if (pid_ <= 0)
        return true;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    return false;
}

// Waits at most this long for output, then takes all there is; 0 just collects what is ready.
void Process::Drain(Ms wait) {
    pollfd fds[2];
    int n = 0;
    if (out_ >= 0)
        fds[n++] = {out_, POLLIN, 0};
    if (err_ >= 0)
        fds[n++] = {err_, POLLIN, 0};
    // With both pipes closed, or output going to a file, sleeping instead keeps the waiting loops
    // from spinning.
    if (n == 0) {
        if (wait.count() > 0)
            std::this_thread::sleep_for(wait);
        return;
    }
    if (poll(fds, static_cast<nfds_t>(n), static_cast<int>(wait.count())) <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        if (fds[i].revents == 0)
            continue;
        int& fd = fds[i].fd == out_ ? out_ : err_;
        std::string& sink = fds[i].fd == out_ ? stdout_ : stderr_;
        char buffer[65536];
        for (;;) {
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) {
                sink.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            // End of file or a real error closes the descriptor, and -1 leaves it out of the next
            // poll. EAGAIN means the pipe is empty for now.
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(fd);
                fd = -1;
            }
            break;
        }
    }
}

// Exited is asked before the clock, so a child that has already ended yields its code even with a
// timeout of 0.
int Process::WaitExit(Ms timeout) {
    auto deadline = Clock::now() + timeout;
    while (!Exited()) {
        auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now());
        if (left.count() <= 0)
            throw Failure(name_ + " did not exit within " + std::to_string(timeout.count()) +
                          " ms\n" + Report());
        // Reading meanwhile keeps a chatty child from blocking on a full pipe.
        Drain(std::min(left, Ms(10)));
    }
    // What the child wrote just before it ended may still be in the pipes.
    Drain(Ms(0));
    return *exitCode_;
}

// Exited comes first so that a pid already reaped, which the system may have given to another
// process, is not signalled.
void Process::Signal(int signal) {
    if (pid_ > 0 && !Exited())
        kill(pid_, signal);
}

// SIGTERM goes to the child alone, giving it the chance to shut down its helpers; what is left of
// the group is killed afterwards.
void Process::Stop(Ms grace) {
    if (pid_ <= 0 || Exited())
        return;
    kill(pid_, SIGTERM);
    try {
        WaitExit(grace);
    } catch (const Failure&) {
        kill(pid_, SIGKILL);
        WaitExit(Ms(5000));
    }
    EndGroup();
}

// The reference is to the live buffer, which grows with later calls that drain.
const std::string& Process::Stdout() {
    Drain(Ms(0));
    return stdout_;
}

const std::string& Process::Stderr() {
    Drain(Ms(0));
    return stderr_;
}

void Process::WaitForStdout(const std::function<bool(const std::string&)>& done, Ms timeout,
                            const std::string& what) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        Drain(Ms(0));
        if (done(stdout_))
            return;
        // The child may have printed the awaited text between the last Drain and its exit, so the
        // output is checked once more before this counts as a failure.
        if (Exited()) {
            Drain(Ms(0));
            if (done(stdout_))
                return;
            throw Failure(name_ + " exited while waiting for " + what + "\n" + Report());
        }
        auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now());
        if (left.count() <= 0)
            throw Failure("timed out after " + std::to_string(timeout.count()) +
                          " ms waiting for " + what + "\n" + Report());
        Drain(std::min(left, kPollInterval));
    }
}

// Fields 14 and 15 are user and system time in clock ticks: at 100 ticks a second, 7 ticks make
// 70000 microseconds.
std::chrono::microseconds Process::CpuTime() const {
    long ticks = StatField(pid_, 14) + StatField(pid_, 15);
    return std::chrono::microseconds(ticks * 1000000L / sysconf(_SC_CLK_TCK));
}

long Process::RssKiB() const {
    return StatusKiB(pid_, "VmRSS");
}

std::string Process::Report() {
    Drain(Ms(0));
    std::string state = exitCode_ ? "exited with " + std::to_string(*exitCode_) : "running";
    return name_ + " (pid " + std::to_string(pid_) + ", " + state + ")\n--- stdout:\n" +
           Tail(stdout_) + "\n--- stderr:\n" + Tail(stderr_);
}

// Sums over the threads alive now, so the total can fall when one ends. Matching at the start of
// the line keeps nonvoluntary_ctxt_switches out; 24 is the length of the matched label.
long WakeUps(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    std::filesystem::directory_iterator threads(tasks, error);
    if (error)
        throw Failure("cannot read " + tasks + ": " + error.message());
    long total = 0;
    for (const auto& task : threads) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(24));
    }
    return total;
}

// The colon makes the whole name match. stol skips the blanks and stops at the unit: "VmRSS:
// 5120 kB" gives 5120.
long StatusKiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// A timeout is rethrown with the full command line, where WaitExit names just the program. Leaving
// by the exception destroys p, which kills the program.
RunResult Run(const std::vector<std::string>& argv, Ms timeout, const EnvChanges& env) {
    Process p = Process::Spawn(argv, {env, "", -1});
    RunResult r;
    try {
        r.exitCode = p.WaitExit(timeout);
    } catch (const Failure&) {
        throw Failure("`" + Joined(argv) + "` did not finish within " +
                      std::to_string(timeout.count()) + " ms\n" + p.Report());
    }
    r.out = p.Stdout();
    r.err = p.Stderr();
    return r;
}

// Empty lines are kept: "a\n\nb" gives "a" and "".
std::vector<std::string> CompleteLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

} // namespace e2e
