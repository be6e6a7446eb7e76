/*
 * Drives programs under test on real displays: it spawns and watches child processes, runs an X
 * server with a window manager or a Wayland compositor inside it, sends keys through xdotool and
 * compares screenshots. Process is the base of it all, since servers, compositors, programs and
 * each short tool run are children started by Spawn and ended with their process group. App and
 * WaylandDesktop both hold on to an XvfbSession, which must outlive them. Waiting is done by
 * polling against a deadline, and a wait that runs out throws Failure with the output or logs
 * gathered so far.
 */
#include "tests/e2e/xvfb_session.h"

#include "platform/scale.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The C library's list of this process's variables, which Environment copies for a child and
// leaves unchanged.
extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// How often the waits look again: short enough not to slow the tests, long enough not to load
// the machine.
constexpr Ms kPollInterval{20};

// xdotool waits 12 ms between keys, and on a busy machine each wait takes longer: a long series
// of keys needs time in proportion to its length.
Ms KeysTimeout(std::size_t keys) {
    // One key gets 5100 ms and a hundred get 15000 ms: the fixed part covers starting xdotool, the
    // rest grows with the series.
    return Ms(5000 + 100 * static_cast<long>(keys));
}

// Keeps failure messages readable by showing only the end of a long output, marked with "...". The
// limit counts bytes, so a multi-byte character may be cut at the front.
std::string Tail(const std::string& text, std::size_t chars = 2000) {
    return text.size() <= chars ? text : "..." + text.substr(text.size() - chars);
}

// For messages only: nothing is quoted, so an argument with spaces cannot be told from two.
std::string Joined(const std::vector<std::string>& argv) {
    std::string s;
    for (const auto& a : argv)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

// Searches the PATH of this process, the same one execvpe searches in Spawn, so a program found
// here is the one that would run. Empty entries are skipped, and without a PATH the two usual
// folders are used.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Builds a child's variables from this process's own plus the changes, applied in order. A change
// first removes the old entry and then adds the new one if it has a value, so an empty optional
// unsets the variable, and of two changes to one name the later wins.
std::vector<std::string> Environment(const EnvChanges& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    for (const auto& change : changes) {
        // Not a structured binding: clang 14 cannot capture one in the lambda.
        const std::string& name = change.first;
        const auto& value = change.second;
        // The '=' must follow the name directly: a change of DISPLAY removes "DISPLAY=:0" but
        // leaves "DISPLAY_X=1".
        std::erase_if(env, [&](const std::string& entry) {
            return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
                   entry[name.size()] == '=';
        });
        if (value)
            env.push_back(name + "=" + *value);
    }
    return env;
}

// Makes the null-terminated array that exec wants. The pointers lead into the given strings, so
// the vector must stay alive and unchanged until exec has run; that is why it is taken by
// reference.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Asks at least once, even with a zero timeout, and looks at the clock only after a refusal. A
// condition that itself takes long can therefore run past the deadline, and a success that comes
// late still counts.
template <class Done> bool PollUntil(Done done, Ms timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Reads one number from the kernel's process statistics, by the field numbers of the proc manual,
// which count from 1. The process must still have its /proc entry; otherwise the call throws.
long StatField(pid_t pid, int field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses: fields are counted after its last ')'.
    auto close = stat.rfind(')');
    if (close == std::string::npos)
        throw Failure("cannot read /proc/" + std::to_string(pid) + "/stat");
    std::istringstream rest(stat.substr(close + 1));
    std::string value;
    // The first value after the name is field 3, the state, so the count starts there: field 14 is
    // the twelfth value read.
    for (int i = 3; i <= field; ++i)
        rest >> value;
    return std::stol(value);
}

} // namespace

// --- Process -------------------------------------------------------------------------------

Process Process::Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
    if (argv.empty())
        throw Failure("nothing to run");
    // Everything that allocates memory is done before the fork. In a program with several threads
    // the child may find the heap locked by a thread that does not exist in it, so after the fork
    // it makes only plain system calls.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = Environment(options.env);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);

    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int status[2];
    int logFd = -1;
    // With an output file both streams are appended to it and the parent keeps no pipe, so Stdout
    // and Stderr stay empty for such a process. Without one, each stream gets a pipe that Drain
    // reads.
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

    // Taken before the fork, for the child to compare with.
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0)
        throw Failure(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // Nothing may outlive a test run that was killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, its death came too early to send the signal.
        // The child then has another parent and gives up by itself.
        if (getppid() != parent)
            _exit(127);
        // The child leads a group whose number is its own pid, which lets EndGroup reach its
        // descendants too. This comes before exec, and the parent waits for exec below, so the
        // group exists by the time Spawn returns.
        setpgid(0, 0);
        // Standard input is empty, so a child that reads it gets the end of file instead of taking
        // the terminal's input.
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(logFd >= 0 ? logFd : out[1], 1);
        dup2(logFd >= 0 ? logFd : err[1], 2);
        // The child knows the passed descriptor by the fixed number 3, which StartServer names in
        // the server's arguments.
        if (options.passFd >= 0)
            dup2(options.passFd, 3);
        // The program is looked up in this process's PATH, not in the one in envp. The call
        // returns only when it failed.
        execvpe(argp[0], argp.data(), envp.data());
        int e = errno;
        (void)!write(status[1], &e, sizeof e);
        // _exit and not exit: the buffers and exit handlers copied from the parent must not run a
        // second time.
        _exit(127);
    }
    // The parent's write ends are closed so that the reads can see the end of a pipe. With this
    // one left open, the read of the exec result below would block for ever after a successful
    // exec.
    close(status[1]);
    if (logFd >= 0)
        close(logFd);
    else {
        close(out[1]);
        close(err[1]);
    }
    int childErrno = 0;
    ssize_t n;
    // Waits for the outcome of exec: a successful one closes the pipe and read gives 0, a failed
    // one delivers the child's errno. Only a signal makes it try again.
    do
        n = read(status[0], &childErrno, sizeof childErrno);
    while (n < 0 && errno == EINTR);
    close(status[0]);
    if (n == sizeof childErrno) {
        // The child that failed to exec has ended or is about to; it is reaped here because no
        // Process will own it.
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
        // Drain reads until nothing is left, which on a blocking pipe would hang once it was
        // empty. Only the parent's end is changed, so the child still writes to an ordinary
        // blocking pipe.
        fcntl(p.out_, F_SETFL, O_NONBLOCK);
        fcntl(p.err_, F_SETFL, O_NONBLOCK);
    }
    return p;
}

Process::Process(Process&& other) noexcept {
    *this = std::move(other);
}

// The process held so far is killed and reaped before the other is taken over, so assigning to a
// member replaces what ran there. The source is left with pid -1 and no descriptors, and its
// destructor then has nothing to end.
Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        if (pid_ > 0 && !exitCode_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        EndGroup();
        CloseFds();
        // Each handle is exchanged for its empty value: had the source kept the pid, its
        // destructor would kill the process that now belongs here.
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

// A child still running is killed without grace and reaped, so no zombie stays. The group is ended
// even when the child had exited by itself, because it may have left helpers behind.
Process::~Process() {
    if (pid_ > 0 && !exitCode_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    EndGroup();
    CloseFds();
}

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
    // Marked as closed, so that a second call cannot close a number the system has since given to
    // something else.
    out_ = err_ = -1;
}

// Asks without blocking, and reaps the child the first time it is found dead. The code is then
// remembered, since a pid can be waited for only once. A Process that holds no child counts as
// exited.
bool Process::Exited() {
    if (exitCode_)
        return true;
    if (pid_ <= 0)
        return true;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        // A death by signal is coded as a shell does it: SIGKILL, number 9, gives 137.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    return false;
}

// Moves what the child has written into the two strings, waiting up to the given time for the
// first of it. The waits in this class call it between their checks. The time must not be
// negative, since poll would then wait without limit.
void Process::Drain(Ms wait) {
    pollfd fds[2];
    int n = 0;
    if (out_ >= 0)
        fds[n++] = {out_, POLLIN, 0};
    if (err_ >= 0)
        fds[n++] = {err_, POLLIN, 0};
    // With both pipes closed there is nothing to poll, but the caller still relies on the pause:
    // without it, its loop would spin until the child exits.
    if (n == 0) {
        if (wait.count() > 0)
            std::this_thread::sleep_for(wait);
        return;
    }
    if (poll(fds, static_cast<nfds_t>(n), static_cast<int>(wait.count())) <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        // Any event leads to a read, not just data: a pipe closed by the child reports a hang-up,
        // and only the read finds its end.
        if (fds[i].revents == 0)
            continue;
        // References, so that closing the pipe below marks the member itself as closed, and the
        // next poll leaves it out.
        int& fd = fds[i].fd == out_ ? out_ : err_;
        std::string& sink = fds[i].fd == out_ ? stdout_ : stderr_;
        char buffer[65536];
        for (;;) {
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) {
                sink.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            // The end of the pipe or a real error closes it. An empty pipe or an interrupted read
            // leaves it open, and the next Drain goes on from there.
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(fd);
                fd = -1;
            }
            break;
        }
    }
}

// Needs a spawned process, since only that has an exit code to return. The child is not killed
// when the time runs out: the Failure leaves it running, and the caller may stop it, as Stop does.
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

// The check also reaps a dead child, after which nothing is sent: its pid may already belong to
// another process.
void Process::Signal(int signal) {
    if (pid_ > 0 && !Exited())
        kill(pid_, signal);
}

// Asks with SIGTERM first and kills with SIGKILL when the grace is over, then ends the rest of the
// group. For a process that has already ended it returns at once, and the group is left to the
// destructor. A Failure can still come out of it if even the kill brings no exit in 5 s.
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

// Everything written so far, not only what is new since the last call. The reference leads to a
// string that later reads extend.
const std::string& Process::Stdout() {
    Drain(Ms(0));
    return stdout_;
}

const std::string& Process::Stderr() {
    Drain(Ms(0));
    return stderr_;
}

// The condition gets the whole output from the start each time, so it may look for text that came
// in pieces. It is tried before the exit is checked, so a program that wrote the text and ended at
// once is a success.
void Process::WaitForStdout(const std::function<bool(const std::string&)>& done, Ms timeout,
                            const std::string& what) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        Drain(Ms(0));
        if (done(stdout_))
            return;
        if (Exited()) {
            // The program may have written its last lines between the read above and its exit, so
            // they are fetched and tried once more before this counts as a failure.
            Drain(Ms(0));
            if (done(stdout_))
                return;
            throw Failure(name_ + " exited while waiting for " + what + "\n" + Report());
        }
        auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now());
        if (left.count() <= 0)
            throw Failure("timed out after " + std::to_string(timeout.count()) +
                          " ms waiting for " + what + "\n" + Report());
        // Returns early when either stream has output, so the condition is tried again without a
        // full pause.
        Drain(std::min(left, kPollInterval));
    }
}

// User time plus system time, fields 14 and 15, counted in clock ticks. At 100 ticks a second, 250
// ticks are 2500000 microseconds. The process must not have been reaped yet, as its statistics go
// with it.
std::chrono::microseconds Process::CpuTime() const {
    long ticks = StatField(pid_, 14) + StatField(pid_, 15);
    return std::chrono::microseconds(ticks * 1000000L / sysconf(_SC_CLK_TCK));
}

long Process::RssKiB() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    // Without the line, as for a process that has ended, the answer is -1 and not a Failure.
    return -1;
}

// Fetches pending output first, so that a failure message shows the program's last words. The
// state is the last one known: this call does not look whether the process has ended since.
std::string Process::Report() {
    Drain(Ms(0));
    std::string state = exitCode_ ? "exited with " + std::to_string(*exitCode_) : "running";
    return name_ + " (pid " + std::to_string(pid_) + ", " + state + ")\n--- stdout:\n" +
           Tail(stdout_) + "\n--- stderr:\n" + Tail(stderr_);
}

// Runs a short command to its end and collects its output. The exit code is only handed back, for
// callers to whom a failure is an ordinary answer; XvfbSession::Tool is the strict form. A command
// that hangs is killed when p goes out of scope.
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

// Leaves out a last line that has no newline yet, so a program's output can be read while it is
// still being written: "a\nb" gives only "a". Blank lines are kept as empty strings.
std::vector<std::string> CompleteLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

// --- Screenshots and the picture on them ----------------------------------------------------

Screenshot::Screenshot(int width, int height, std::vector<uint8_t> rgb)
    : width_(width), height_(height), rgb_(std::move(rgb)) {
    // Three bytes a pixel are required exactly. This catches a screen whose real size differs from
    // the session's, which would otherwise show up as a slanted picture.
    if (rgb_.size() != static_cast<std::size_t>(width) * height * 3)
        throw Failure("screenshot of " + std::to_string(rgb_.size()) + " bytes is not " +
                      std::to_string(width) + "x" + std::to_string(height) + " RGB");
}

uint32_t Screenshot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw Failure("pixel " + std::to_string(x) + "," + std::to_string(y) +
                      " is outside the screen");
    // Rows lie one after another without padding. In a picture 640 wide, pixel 5,2 starts at byte
    // (2 * 640 + 5) * 3 = 3855; the bytes 255, 128, 0 there give 0xff8000.
    const uint8_t* p = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// A binary PPM is a short text header followed by the very bytes held here, so nothing is
// converted. The result tells whether the writes succeeded, and the file is truncated if it
// existed.
bool Screenshot::SavePpm(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width_ << " " << height_ << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb_.data()),
              static_cast<std::streamsize>(rgb_.size()));
    return static_cast<bool>(out);
}

// Uses the program's own FitPicture, so the tests look for the picture where the backend's rule
// puts it. A positive scale is taken as it is; otherwise the factor comes from the fitted width,
// so 960 over a picture width of 640 would be 1.5. The offsets are moved by the area's origin to
// become screen coordinates.
PictureFit PictureFit::Within(const Geometry& area) {
    const PictureScale fit = FitPicture(area.width, area.height);
    const double scale = fit.scale > 0 ? fit.scale : double(fit.width) / PictureWidth;
    return {scale, area.x + fit.x, area.y + fit.y};
}

// Both edges are computed from the picture's origin, not from the pixel's size, so neighbours meet
// without gaps. At scale 1.5 pixel 0 covers columns 0 to 1 and is 1 wide, and pixel 1 covers 1 to
// 3 and is 2 wide. At a scale below 1 a width can be 0.
Geometry PictureFit::PixelRect(int px, int py) const {
    int x0 = x + static_cast<int>(px * scale);
    int y0 = y + static_cast<int>(py * scale);
    int x1 = x + static_cast<int>((px + 1) * scale);
    int y1 = y + static_cast<int>((py + 1) * scale);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The right and lower edges are rounded the same way as those of the last pixel in PixelRect, so
// the two agree.
Geometry PictureFit::Bounds() const {
    return {x, y, static_cast<int>(PictureWidth * scale), static_cast<int>(PictureHeight * scale)};
}

// Reads the picture back at its own size, row by row, one sample for each picture pixel. A picture
// that reaches outside the screenshot makes At throw.
std::vector<uint32_t> ReadPicture(const Screenshot& shot, const PictureFit& fit) {
    std::vector<uint32_t> picture(static_cast<std::size_t>(PictureWidth) * PictureHeight);
    for (int py = 0; py < PictureHeight; ++py)
        for (int px = 0; px < PictureWidth; ++px) {
            // The sample is taken in the middle of the scaled pixel, away from edges where
            // rounding may differ: a width of 3 is read at offset 1, a width of 1 or 0 at offset
            // 0.
            Geometry r = fit.PixelRect(px, py);
            picture[static_cast<std::size_t>(py) * PictureWidth + px] =
                shot.At(r.x + r.width / 2, r.y + r.height / 2);
        }
    return picture;
}

// --- TempDir ---------------------------------------------------------------------------------

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "odhad-e2e-XXXXXX").string();
    // mkdtemp replaces the six X in place and creates the folder in the same step, so two test
    // runs cannot get the same one.
    if (mkdtemp(pattern.data()) == nullptr)
        throw Failure("mkdtemp: " + std::string(std::strerror(errno)));
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing, and an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// --- App -------------------------------------------------------------------------------------

App::App(XvfbSession& session, Process process)
    : session_(&session), process_(std::move(process)) {}

// Polls xdotool until a visible window of this process has exactly this title. The name is placed
// in a regular expression, so characters special there act as such. The id is kept as the text
// xdotool printed, which Focus and RequireFocus later compare.
void App::FindWindow(const std::string& name, Ms timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // Checked on each round, so a program that crashes at its start fails the test at once,
        // with its output, and not after the whole timeout.
        if (process_.Exited())
            throw Failure("the program ended before its window appeared\n" + process_.Report());
        RunResult r = Run({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                           std::to_string(process_.Pid()), "--name", "^" + name + "$"},
                          Ms(5000), {{"DISPLAY", session_->Display()}});
        auto lines = CompleteLines(r.out);
        // xdotool exits with an error while nothing matches, which here just means not yet; this
        // is why Run is used and not Tool. Of several matches the first is taken.
        if (r.exitCode == 0 && !lines.empty()) {
            window_ = lines.front();
            return;
        }
        if (Clock::now() >= deadline) {
            // The window tree shows whether the window was missing or only had another title.
            RunResult tree =
                Run({"xwininfo", "-root", "-tree"}, Ms(5000), {{"DISPLAY", session_->Display()}});
            throw Failure("no visible window named \"" + name + "\" within " +
                          std::to_string(timeout.count()) + " ms\n" + process_.Report() + "\n" +
                          session_->LogTail() + "--- windows:\n" + tree.out);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Activation is a request to the window manager, which carries it out in its own time, so the
// command's success proves nothing. The focus is asked for until it has really moved.
void App::Focus(Ms timeout) {
    session_->Tool({"xdotool", "windowactivate", window_});
    bool focused = PollUntil([&] { return FocusedWindow() == window_; }, timeout);
    if (!focused)
        throw Failure("window " + window_ + " did not get the keyboard focus");
}

std::string App::FocusedWindow() const {
    // Fails while no window has the focus.
    RunResult r = Run({"xdotool", "getwindowfocus"}, Ms(5000), {{"DISPLAY", session_->Display()}});
    auto lines = CompleteLines(r.out);
    // The word "none" can never equal a window id, so callers may compare the answer without a
    // special case.
    return r.exitCode != 0 || lines.empty() ? "none" : lines.front();
}

// The keys go to the focused window through XTEST, as from a keyboard. Named with --window,
// xdotool would check the focus before every event and send synthetic events to a window without
// it, and fail on the release of a key that ended the program; a window that lost the focus is a
// fault to see instead.
void App::RequireFocus(const std::string& keys) const {
    // Checked just before the keys are sent. Otherwise they would go to whatever window has the
    // focus, and the test would fail later with no hint of the cause.
    std::string focused = FocusedWindow();
    if (focused != window_)
        throw Failure("window " + window_ + " does not have the keyboard focus (" + focused +
                      " has it) for the keys \"" + keys + "\"");
}

// Takes key names separated by blanks: "Down Down Return" becomes three arguments for one xdotool
// run, sent in that order.
void App::Key(const std::string& keys) {
    RequireFocus(keys);
    std::vector<std::string> argv = {"xdotool", "key"};
    std::istringstream names(keys);
    for (std::string name; names >> name;)
        argv.push_back(name);
    // The first two arguments are the command itself, so three names give a timeout of 5300 ms.
    session_->Tool(argv, KeysTimeout(argv.size() - 2));
}

// The key stays down after the call, until KeyUp releases it.
void App::KeyDown(const std::string& key) {
    RequireFocus(key);
    session_->Tool({"xdotool", "keydown", key});
}

// The focus is not required here, unlike for the press: the program may have ended on the press,
// and the key still has to come up or it would go on repeating.
void App::KeyUp(const std::string& key) {
    session_->Tool({"xdotool", "keyup", key});
}

void App::Type(const std::string& text) {
    RequireFocus(text);
    // The "--" ends the options, so a text that begins with a dash is typed and not parsed. The
    // size counts bytes, which for accented letters only lengthens the timeout.
    session_->Tool({"xdotool", "type", "--", text}, KeysTimeout(text.size()));
}

// Asks through the window manager, as a click on the close button does, so one that handles such
// requests has to be running. The program decides when to end; WaitExit tells when it has.
void App::Close() {
    session_->Tool({"wmctrl", "-i", "-c", window_});
}

Geometry App::WindowGeometry() const {
    RunResult r = session_->Tool({"xwininfo", "-id", window_});
    Geometry g;
    int found = 0;
    for (const auto& line : CompleteLines(r.out)) {
        // Tries one label on the current line and counts a hit. The number is parsed from right
        // behind the label, where stoi skips the blanks.
        auto value = [&](const char* key, int& into) {
            auto at = line.find(key);
            if (at != std::string::npos) {
                into = std::stoi(line.substr(at + std::strlen(key)));
                ++found;
            }
        };
        value("Absolute upper-left X:", g.x);
        value("Absolute upper-left Y:", g.y);
        value("Width:", g.width);
        value("Height:", g.height);
    }
    // Four values must have been found, once each. Fewer would leave zeros that look like a real
    // position or size.
    if (found != 4)
        throw Failure("cannot read the geometry of window " + window_ + " from:\n" + r.out);
    return g;
}

// Returns the very screenshot that satisfied the condition, so the caller examines the same frame
// and not a later one. The picture is judged before the program's exit is, so a program may show
// its last frame and end.
Screenshot App::WaitForScreen(const std::function<bool(const Screenshot&)>& ok, Ms timeout,
                              const std::string& what) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        Screenshot shot = session_->TakeScreenshot();
        if (ok(shot))
            return shot;
        if (process_.Exited())
            throw Failure("the program ended while waiting for " + what + "\n" + process_.Report());
        if (Clock::now() >= deadline) {
            // Outside the session's directory, which goes with the session.
            std::string keep = (std::filesystem::temp_directory_path() /
                                ("odhad-e2e-screen-" + std::to_string(getpid()) + ".ppm"))
                                   .string();
            // The name holds only the pid of the test program, so a later timeout in the same run
            // replaces the picture.
            shot.SavePpm(keep);
            throw Failure("timed out after " + std::to_string(timeout.count()) +
                          " ms waiting for " + what + " (last screen in " + keep + ")\n" +
                          process_.Report());
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// --- XvfbSession -----------------------------------------------------------------------------

XvfbSession::XvfbSession(int width, int height, Manager manager, Size size,
                         const std::vector<std::string>& serverOptions)
    : width_(width), height_(height) {
    // The whole list is required, even for a session without a window manager, because the calls
    // that use these tools come later. A failure here names the tools and packages together before
    // any process has been started.
    const std::pair<const char*, const char*> tools[] = {
        {"Xvfb", "xvfb"},          {"openbox", "openbox"}, {"xdotool", "xdotool"},
        {"import", "imagemagick"}, {"wmctrl", "wmctrl"},   {"xwininfo", "x11-utils"},
    };
    std::string missing;
    for (const auto& [tool, package] : tools)
        if (!OnPath(tool))
            missing +=
                std::string(missing.empty() ? "" : ", ") + tool + " (package " + package + ")";
    if (!missing.empty())
        throw Failure("the window tests need " + missing + ", which are not installed");

    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    if (size == Size::Fixed) {
        std::vector<std::string> argv = {"Xvfb", "-screen", "0", screen, "-br"};
        // Added at the end; StartServer puts its own arguments at the front, directly after the
        // program's name.
        argv.insert(argv.end(), serverOptions.begin(), serverOptions.end());
        display_ = StartServer(xvfb_, argv, "xvfb.log", {});
    } else {
        // Xvfb's screen cannot change its size; a nested Xephyr's can, with xrandr -s.
        if (!OnPath("Xephyr") || !OnPath("xrandr"))
            throw Failure("a screen that changes its size needs Xephyr (package xserver-xephyr) "
                          "and xrandr (package x11-xserver-utils)");
        const std::string host = std::to_string(std::max(width, 1920)) + "x" +
                                 std::to_string(std::max(height, 1200)) + "x24";
        // The outer server has to be up first, as its display number goes into the nested server's
        // environment. That server's log is called xvfb.log in both cases, so LogTail finds it
        // either way.
        std::string hostDisplay =
            StartServer(host_, {"Xvfb", "-screen", "0", host}, "xvfb-host.log", {});
        display_ =
            StartServer(xvfb_,
                        {"Xephyr", "-screen", std::to_string(width) + "x" + std::to_string(height),
                         "-resizeable", "-br"},
                        "xvfb.log", {{"DISPLAY", hostDisplay}});
    }

    // Returns with the window manager already handling windows, so a program launched next is
    // placed and focused by it. Without one, the caller may start another kind later.
    if (manager == Manager::Openbox) {
        StartWindowManager();
        WaitForWindowManager(Ms(10000));
    }
}

// The server picks a free display itself and writes its number to the descriptor once it
// accepts connections, so parallel sessions never collide.
std::string XvfbSession::StartServer(Process& server, std::vector<std::string> argv,
                                     const std::string& log, const EnvChanges& env) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        throw Failure(std::string("pipe: ") + std::strerror(errno));
    // -nolisten tcp leaves only local connections. Without -noreset the server would reset each
    // time its last client left, and the tools here connect and leave one after another.
    argv.insert(argv.begin() + 1, {"-displayfd", "3", "-nolisten", "tcp", "-noreset"});
    try {
        server = Process::Spawn(argv, {env, dir_.File(log), ready[1]});
    } catch (...) {
        // Only on this path does the write end still need closing by hand; afterwards it is closed
        // just below.
        close(ready[0]);
        close(ready[1]);
        throw;
    }
    // Now the server holds the only write end, so its death ends the pipe and read returns 0 at
    // once, instead of the loop waiting for the deadline.
    close(ready[1]);
    std::string number;
    auto deadline = Clock::now() + Ms(10000);
    while (number.empty() || number.back() != '\n') {
        auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now());
        pollfd fd{ready[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            close(ready[0]);
            throw Failure(argv.front() + " did not start within 10 s\n" + LogTail());
        }
        char c;
        // A single byte at a time is enough for a few digits, and it never reads beyond the
        // newline.
        if (read(ready[0], &c, 1) != 1) {
            close(ready[0]);
            throw Failure(argv.front() + " ended without giving a display\n" + LogTail());
        }
        number.push_back(c);
    }
    close(ready[0]);
    number.pop_back();
    return ":" + number;
}

// Asks for the size, then waits until the root window reports it. The stored size is changed last,
// since TakeScreenshot and Screen depend on it and a failed change must leave them as they were.
void XvfbSession::Resize(int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    Tool({"xrandr", "-s", size});
    bool done = PollUntil(
        [&] {
            RunResult r = Tool({"xwininfo", "-root"});
            // The newline is part of the search, so a wanted width of 80 is not found in "Width:
            // 800".
            return r.out.find("Width: " + std::to_string(width) + "\n") != std::string::npos &&
                   r.out.find("Height: " + std::to_string(height) + "\n") != std::string::npos;
        },
        Ms(5000));
    if (!done)
        throw Failure("the screen did not become " + size);
    width_ = width;
    height_ = height;
}

// Returns as soon as the program has been executed, which is before it manages any window;
// WaitForWindowManager does the waiting. The name is remembered because the way to wait depends on
// it.
void XvfbSession::StartWindowManager(const std::string& name,
                                     const std::vector<std::string>& options) {
    windowManagerName_ = name;
    // A home of its own: every window manager starts with its default configuration, and
    // writes nothing outside the session.
    const std::string home = dir_.File("home");
    std::filesystem::create_directories(home);
    // No accessibility bus: a GTK window manager would start one that outlives the session.
    EnvChanges env = {{"DISPLAY", display_},
                      {"HOME", home},
                      {"XDG_CONFIG_HOME", home},
                      {"NO_AT_BRIDGE", "1"},
                      {"GTK_A11Y", "none"}};
    std::vector<std::string> argv;
    if (name == "openbox") {
        // Replaces the list built above: openbox gets DISPLAY as its one change and inherits the
        // rest from the test run.
        env = {{"DISPLAY", display_}};
        // Openbox runs the startup command once it handles new windows.
        argv = {"openbox", "--sm-disable", "--startup", "touch " + dir_.File("openbox-ready")};
    } else if (name == "xfwm4") {
        // xfwm4 reads its settings over the session's message bus.
        argv = {"dbus-run-session", "xfwm4"};
    } else if (name == "mutter") {
        // GNOME's on Xorg: mutter as an X11 window manager, with a message bus of its own.
        argv = {"dbus-run-session", "mutter", "--x11", "--replace"};
    } else if (name == "i3") {
        // Debian's configuration, without the wizard that asks for one of the user's own.
        std::ifstream in("/etc/i3/config");
        // The stream closes at the end of this branch, so the copy is complete on disk before i3
        // is started.
        std::ofstream out(dir_.File("i3.config"));
        for (std::string line; std::getline(in, line);)
            if (line.find("i3-config-wizard") == std::string::npos)
                out << line << "\n";
        argv = {"i3", "-c", dir_.File("i3.config")};
    } else if (name == "fluxbox") {
        // Debian's configuration, as fluxbox copies it on its first start, but for the style's
        // wallpaper: its setter fails on this screen and says so in a dialog of its own, which
        // takes the focus as a new window whenever it comes after the program's.
        const std::filesystem::path config = std::filesystem::path(home) / ".fluxbox";
        std::filesystem::create_directories(config);
        const std::pair<const char*, const char*> copies[] = {{"init", "init"},
                                                              {"keys", "keys"},
                                                              {"apps", "apps"},
                                                              {"fluxbox.menu-user", "menu"},
                                                              {"window.menu", "windowmenu"}};
        // Overwriting allows fluxbox to be started a second time in one session. A source file
        // that is missing makes copy_file throw a filesystem error, not a Failure.
        for (const auto& [from, to] : copies)
            std::filesystem::copy_file(std::filesystem::path("/etc/X11/fluxbox") / from,
                                       config / to,
                                       std::filesystem::copy_options::overwrite_existing);
        // The temporary stream is closed at the end of the statement, so the setting is on disk
        // before the start.
        std::ofstream(config / "overlay") << "background: unset\n";
        argv = {"fluxbox"};
    } else {
        argv = {name};
    }
    argv.insert(argv.end(), options.begin(), options.end());
    if (!OnPath(argv.front()))
        throw Failure(argv.front() + " is not installed");
    // The new process is spawned before the assignment ends the one held so far. To change window
    // managers, call StopWindowManager first, or the new one starts while the old one still
    // manages the display.
    windowManager_ = Process::Spawn(argv, {env, dir_.File("wm.log"), -1});
}

namespace {

// The window managers that keep no desktop conventions, and so announce nothing: they are ready
// once they take on a new window.
bool AnnouncesNothing(const std::string& name) {
    return name == "twm" || name == "xmonad";
}

} // namespace

// Sends SIGKILL, so the server cannot say goodbye to its clients, and returns once it has been
// reaped. The window manager's process is not touched here and loses its connection.
void XvfbSession::KillServer() {
    xvfb_.Signal(SIGKILL);
    xvfb_.WaitExit(Ms(5000));
}

void XvfbSession::StopWindowManager() {
    windowManager_.Stop(Ms(5000));
}

// Readiness is learnt in one of three ways: openbox creates a file, most others name a check
// window on the root, and those that announce nothing are given a small window to manage.
// Afterwards the stored size is read again from the screen, except on the early return for the
// silent ones.
void XvfbSession::WaitForWindowManager(Ms timeout) {
    const std::string readyFile = dir_.File("openbox-ready");
    if (AnnouncesNothing(windowManagerName_)) {
        // A window of a tool's, taken on (WM_STATE set) once the window manager handles them.
        // At a place of its own: twm lets the user place any other new window by hand.
        Process probe = Process::Spawn({"xev", "-name", "odhad-wm-probe", "-geometry", "10x10+0+0"},
                                       {{{"DISPLAY", display_}}, "", -1});
        bool taken = PollUntil(
            [&] {
                // An ended window manager never counts as ready, so its failure is reported when
                // the time is over.
                if (windowManager_.Exited())
                    return false;
                RunResult r = Run({"xdotool", "search", "--name", "^odhad-wm-probe$"}, Ms(5000),
                                  {{"DISPLAY", display_}});
                auto windows = CompleteLines(r.out);
                // Both halves are ordinary "not yet" answers: the probe may not be shown yet, or
                // it may have no WM_STATE. "Normal" means that the window manager has taken it on
                // as a shown window.
                return r.exitCode == 0 && !windows.empty() &&
                       Run({"xprop", "-id", windows.front(), "WM_STATE"}, Ms(5000),
                           {{"DISPLAY", display_}})
                               .out.find("window state: Normal") != std::string::npos;
            },
            timeout);
        // Stopped before the result is judged, so the probe window is gone on success and on
        // failure alike.
        probe.Stop(Ms(2000));
        if (!taken)
            throw Failure(windowManagerName_ + " did not take over the display " + display_ + "\n" +
                          LogTail());
        return;
    }
    // The check window the window manager names on the root and on itself.
    auto announced = [&] {
        // Gives the window id that the property on the root or on a window names, or an empty
        // text. xprop prints "window id # 0x400003", and the label is 12 characters long. The
        // newline after the id stays in the result.
        auto named = [&](const std::vector<std::string>& on) {
            std::vector<std::string> argv = {"xprop"};
            argv.insert(argv.end(), on.begin(), on.end());
            argv.push_back("_NET_SUPPORTING_WM_CHECK");
            RunResult r = Run(argv, Ms(5000), {{"DISPLAY", display_}});
            auto at = r.out.find("window id # ");
            return r.exitCode == 0 && at != std::string::npos ? r.out.substr(at + 12)
                                                              : std::string();
        };
        std::string check = named({"-root"});
        // The named window has to name itself as well. A property left on the root by a window
        // manager that is gone points to a window that no longer exists, and so does not pass. The
        // newline is cut off for the argument only, as both sides of the comparison carry it.
        return !check.empty() && named({"-id", check.substr(0, check.find('\n'))}) == check;
    };
    bool managed = PollUntil(
        [&] {
            return !windowManager_.Exited() &&
                   (windowManagerName_ == "openbox" ? std::filesystem::exists(readyFile)
                                                    : announced());
        },
        timeout);
    if (!managed)
        throw Failure(windowManagerName_ + " did not take over the display " + display_ + "\n" +
                      LogTail());
    // A window manager that is a display's manager too (mutter) sets the screen to a size of its
    // choice on a screen that can change it: the session's size is the screen's from then on.
    int width = width_;
    int height = height_;
    for (const auto& line : CompleteLines(Tool({"xwininfo", "-root"}).out)) {
        // The label must stand at the start of the line, with its two blanks: 9 characters for the
        // width and 10 for the height are skipped before the number.
        if (line.find("  Width: ") == 0)
            width = std::stoi(line.substr(9));
        if (line.find("  Height: ") == 0)
            height = std::stoi(line.substr(10));
    }
    width_ = width;
    height_ = height;
}

XvfbSession::~XvfbSession() {
    try {
        // In the reverse order of the start, so that no process loses its display while it is
        // still ending in an orderly way.
        windowManager_.Stop(Ms(2000));
        xvfb_.Stop(Ms(2000));
        host_.Stop(Ms(2000));
    } catch (const Failure&) {
        // Killed already; the processes' own destructors try once more.
    }
}

// Reads the files afresh on each call, so the message holds what was logged up to the failure. A
// log not yet made opens as an empty stream and is left out.
std::string XvfbSession::LogTail() const {
    std::string text;
    for (const char* name : {"xvfb.log", "wm.log"}) {
        std::ifstream in(dir_.File(name));
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!log.empty())
            text += std::string("--- ") + name + ":\n" + Tail(log) + "\n";
    }
    return text;
}

// The strict form of Run: any exit code but 0 becomes a Failure with the command and the end of
// its error output. Callers that expect a refusal as a normal answer use Run directly.
RunResult XvfbSession::Tool(const std::vector<std::string>& argv, Ms timeout) const {
    RunResult r = Run(argv, timeout, {{"DISPLAY", display_}});
    if (r.exitCode != 0)
        throw Failure("`" + Joined(argv) + "` failed with " + std::to_string(r.exitCode) + ": " +
                      Tail(r.err));
    return r;
}

Screenshot XvfbSession::TakeScreenshot() const {
    // Raw bytes on standard output, red, green and blue at 8 bits each, with no header to tell the
    // size. A 640x480 screen must give 921600 bytes; Screenshot refuses any other number.
    RunResult r = Tool({"import", "-window", "root", "-depth", "8", "rgb:-"}, Ms(10000));
    return Screenshot(width_, height_, std::vector<uint8_t>(r.out.begin(), r.out.end()));
}

void XvfbSession::SetKeyboardLayout(const std::string& layout) {
    if (!OnPath("setxkbmap"))
        throw Failure("setxkbmap (package x11-xkb-utils) is not installed");
    // Applies to the whole display, so keys sent afterwards to any window are affected.
    Tool({"setxkbmap", layout});
}

App XvfbSession::Launch(const std::string& path, const LaunchOptions& options) {
    return Attach(Start(path, options), options);
}

// Returns once the program has been executed, with no window yet. Its output goes into pipes,
// which the waits of Attach put into their failure messages.
Process XvfbSession::Start(const std::string& path, const LaunchOptions& options) {
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    // Only this display: a Wayland desktop around the test run must not get the window (nor its
    // default socket, wayland-0, in the runtime directory).
    const std::string runtime = dir_.File("xdg-runtime");
    std::filesystem::create_directories(runtime);
    EnvChanges env = {{"DISPLAY", display_},
                      {"WAYLAND_DISPLAY", std::nullopt},
                      {"WAYLAND_SOCKET", std::nullopt},
                      {"XDG_RUNTIME_DIR", runtime}};
    // The caller's changes come last and so win over those above, DISPLAY included.
    env.insert(env.end(), options.env.begin(), options.env.end());
    return Process::Spawn(argv, {env, "", -1});
}

// Takes over a running program and brings it to a known state: window found, focus given if
// wanted, first frame shown. The order matters, as the focus needs the window's id. If a step
// throws, the App is destroyed and the program is killed with it.
App XvfbSession::Attach(Process process, const LaunchOptions& options) {
    App app(*this, std::move(process));

    auto deadline = Clock::now() + options.timeout;
    // The steps share one timeout: after 3 s of searching, 7 of 10 s remain. At zero the next step
    // still makes one attempt.
    auto left = [&] {
        return std::max(Ms(0), std::chrono::duration_cast<Ms>(deadline - Clock::now()));
    };
    app.FindWindow(options.windowName, left());
    if (options.activate)
        app.Focus(left());
    if (options.ready) {
        app.WaitForScreen(options.ready, left(), "the first frame");
    } else {
        std::optional<Screenshot> previous;
        app.WaitForScreen(
            [&](const Screenshot& shot) {
                // Two equal screenshots in a row mean that drawing has settled. The first one has
                // nothing to be compared with and never passes.
                bool same = previous && *previous == shot;
                previous = shot;
                // The geometry costs a process, so it is asked only once the picture stands still.
                // It must equal the whole screen, not just lie within it.
                if (!same || app.WindowGeometry() != Screen())
                    return false;
                // Stops at the first pixel that is not black; a screen not yet drawn on is read to
                // its end and refused.
                for (int y = 0; y < shot.Height(); ++y)
                    for (int x = 0; x < shot.Width(); ++x)
                        if (shot.At(x, y) != 0)
                            return true;
                return false;
            },
            left(), "a settled full-screen frame");
    }
    return app;
}

// --- Wayland compositors -----------------------------------------------------------------------

namespace {

// The user that runs a compositor which refuses root, and its group.
constexpr uid_t kUnprivileged = 65534; // nobody
constexpr gid_t kUnprivilegedGroup = 65534;

bool AsRoot() {
    return geteuid() == 0;
}

// Replaces an existing file. The folder must be there already.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    if (!out)
        throw Failure("cannot write " + path);
}

// The socket a compositor made in its runtime directory ("wayland-0", ...), or "".
std::string SocketIn(const std::string& runtime) {
    std::error_code error;
    // A folder that cannot be read gives an empty loop and not an exception, which suits polling
    // for a compositor that is still starting.
    for (const auto& entry : std::filesystem::directory_iterator(runtime, error)) {
        const std::string name = entry.path().filename().string();
        // The name test skips "wayland-0.lock", the lock file beside the socket, by its dot.
        if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos &&
            entry.is_socket(error))
            return name;
    }
    return "";
}

} // namespace

// The result is both the program that is looked up on the PATH and the name used in messages, so
// it must be the executable's real name.
std::string WaylandDesktop::Name(Compositor compositor) {
    switch (compositor) {
    case Compositor::Weston:
        return "weston";
    case Compositor::Kwin:
        return "kwin_wayland";
    case Compositor::Mutter:
        return "mutter";
    case Compositor::Sway:
        return "sway";
    case Compositor::Cage:
        return "cage";
    }
    return "?";
}

// Starts a compositor as a client of the session's X server and returns when its window covers the
// screen. It prepares the folders and the configuration, spawns the process, then waits in turn
// for the Wayland socket, for the X window and for that window's size. Keys and screenshots go on
// through X, while the programs under test connect to the socket.
WaylandDesktop::WaylandDesktop(XvfbSession& session, Compositor compositor, int scale)
    : session_(session), compositor_(compositor), runtime_(dir_.File("run")) {
    const std::string name = Name(compositor);
    if (!OnPath(name))
        throw Failure(name + " is not installed");
    // The compositor may run as another user: its folder is readable, its runtime directory its
    // own.
    std::filesystem::permissions(
        dir_.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                         std::filesystem::perms::others_exec);
    std::filesystem::create_directory(runtime_);
    // Wayland expects the runtime directory to be closed to other users.
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    // These two refuse to run as root, so under root they are started as another user, who must
    // then own the runtime directory to create a socket in it.
    const bool unprivileged =
        AsRoot() && (compositor == Compositor::Sway || compositor == Compositor::Cage);
    if (unprivileged && chown(runtime_.c_str(), kUnprivileged, kUnprivilegedGroup) != 0)
        throw Failure("cannot give " + runtime_ + " to the unprivileged user");
    const int width = session.Width();
    const int height = session.Height();
    EnvChanges env = {
        {"DISPLAY", session.Display()},           {"XDG_RUNTIME_DIR", runtime_},
        {"WAYLAND_DISPLAY", std::nullopt},        {"HOME", dir_.Path()},
        {"XDG_CONFIG_HOME", dir_.File("config")}, {"XDG_CACHE_HOME", dir_.File("cache")},
        {"XDG_DATA_HOME", dir_.File("data")}};
    std::vector<std::string> argv;
    std::filesystem::create_directories(dir_.File("config"));
    // The compositor's own repeat, the same everywhere: the tests hold keys by it.
    const std::string delay = std::to_string(kRepeatDelayMs);
    // Whole-number division turns the interval into repeats a second: 40 ms would give 25.
    const std::string rate = std::to_string(1000 / kRepeatIntervalMs);
    switch (compositor) {
    case Compositor::Weston:
        // No panel: the window's place on the screen is then the same as on other desktops.
        WriteFile(dir_.File("weston.ini"), "[core]\nidle-time=0\n[shell]\npanel-position=none\n"
                                           "[keyboard]\nrepeat-rate=" +
                                               rate + "\nrepeat-delay=" + delay + "\n");
        // A name fixed beforehand, so the wait below checks for this one socket and does not have
        // to search.
        socket_ = "odhad-test";
        argv = {"weston",
                "--config=" + dir_.File("weston.ini"),
                "--backend=x11-backend.so",
                "--use-pixman",
                "--width=" + std::to_string(width / scale),
                "--height=" + std::to_string(height / scale),
                "--scale=" + std::to_string(scale),
                "--socket=" + socket_};
        break;
    case Compositor::Kwin: {
        // A copy without the file capability (CAP_SYS_RESOURCE) that exec cannot grant in a
        // container; it finds its plugins by their installed paths.
        const std::string copy = dir_.File("kwin_wayland");
        std::filesystem::copy_file("/usr/bin/kwin_wayland", copy);
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
        WriteFile(dir_.File("config/kcminputrc"),
                  "[Keyboard]\nRepeatDelay=" + delay + "\nRepeatRate=" + rate + "\n");
        WriteFile(dir_.File("config/kwinrc"), "[Compositing]\nBackend=QPainter\n"
                                              "[Wayland]\nVirtualKeyboardEnabled=false\n");
        socket_ = "odhad-test";
        // Selects the software painter by the environment too, beside the setting in kwinrc.
        env.push_back({"KWIN_COMPOSE", "Q"});
        argv = {"dbus-run-session",
                "--",
                copy,
                "--x11-display",
                session.Display(),
                "--width",
                std::to_string(width),
                "--height",
                std::to_string(height),
                "--socket",
                socket_,
                "--no-lockscreen"};
        break;
    }
    case Compositor::Mutter:
        socket_ = "odhad-test";
        // Nested mutter makes a virtual monitor of this size, here the size of the X screen.
        env.push_back({"MUTTER_DEBUG_DUMMY_MODE_SPECS",
                       std::to_string(width) + "x" + std::to_string(height)});
        argv = {"dbus-run-session",
                "--",
                "mutter",
                "--nested",
                "--wayland",
                "--no-x11",
                "--wayland-display=" + socket_};
        break;
    case Compositor::Sway:
        WriteFile(dir_.File("sway.conf"),
                  "output * resolution " + std::to_string(width) + "x" + std::to_string(height) +
                      " position 0 0\nxwayland disable\n"
                      "input type:keyboard repeat_delay " +
                      delay + "\ninput type:keyboard repeat_rate " + rate + "\n");
        // The wlroots settings: a window on the X server as the only backend, software drawing,
        // and a single output, so that there is one window to find.
        env.push_back({"WLR_BACKENDS", "x11"});
        env.push_back({"WLR_RENDERER", "pixman"});
        env.push_back({"WLR_X11_OUTPUTS", "1"});
        argv = {"sway", "-c", dir_.File("sway.conf")};
        break;
    case Compositor::Cage:
        // The same wlroots settings as sway's, passed by environment because cage is given no
        // configuration file here.
        env.push_back({"WLR_BACKENDS", "x11"});
        env.push_back({"WLR_RENDERER", "pixman"});
        env.push_back({"WLR_X11_OUTPUTS", "1"});
        // cage shows the program it starts; this one shows nothing and only keeps cage running,
        // for the program under test to come as a client of its own.
        argv = {"cage", "--", "sleep", "100000"};
        break;
    }
    if (unprivileged) {
        // Made and handed over before the start, because the compositor could not create them in a
        // folder that belongs to root.
        for (const char* folder : {"config", "cache", "data"}) {
            std::filesystem::create_directories(dir_.File(folder));
            if (chown(dir_.File(folder).c_str(), kUnprivileged, kUnprivilegedGroup) != 0)
                throw Failure("cannot give " + dir_.File(folder) + " to the unprivileged user");
        }
        // setpriv drops the user, the group and root's extra groups and then executes the rest of
        // the line in the same process, so the pid held here becomes the compositor's.
        argv.insert(argv.begin(),
                    {"setpriv", "--reuid=" + std::to_string(kUnprivileged),
                     "--regid=" + std::to_string(kUnprivilegedGroup), "--clear-groups"});
    }
    compositorProcess_ = Process::Spawn(argv, {env, dir_.File("compositor.log"), -1});
    // One deadline of 20 s for the three waits below together. A compositor that ends early breaks
    // off the wait at once.
    auto deadline = Clock::now() + Ms(20000);
    auto wait = [&](const std::function<bool()>& done, const std::string& what) {
        while (!done()) {
            if (compositorProcess_.Exited() || Clock::now() > deadline)
                throw Failure(name + " did not start: no " + what + "\n" + LogTail());
            std::this_thread::sleep_for(kPollInterval);
        }
    };
    wait(
        [&] {
            // For sway and cage the name is not chosen here, so the folder is searched again on
            // each round until their socket appears.
            if (socket_.empty() || compositor == Compositor::Sway || compositor == Compositor::Cage)
                socket_ = SocketIn(runtime_);
            return !socket_.empty() && std::filesystem::exists(runtime_ + "/" + socket_);
        },
        "socket");
    // Its window over the whole X screen (cage's is of wlroots' default size at first: made the
    // screen's, which wlroots takes as its output's new size).
    std::string window;
    wait(
        [&] {
            // The largest of the root's children.
            RunResult r =
                Run({"xwininfo", "-root", "-children"}, Ms(5000), {{"DISPLAY", session.Display()}});
            std::istringstream lines(r.out);
            long largest = 0;
            for (std::string line; std::getline(lines, line);) {
                std::istringstream fields(line);
                std::string id;
                fields >> id;
                // A line holds the id, the title, the class in parentheses and then the size, as
                // in 640x480+0+0. Reading starts after the last ')', so a title with parentheses
                // or digits cannot be taken for the size.
                const std::size_t size = line.find_last_of(')');
                int w = 0;
                int h = 0;
                // Skips the heading lines, which do not begin with an id, and anything without a
                // readable size.
                if (id.rfind("0x", 0) != 0 || size == std::string::npos ||
                    std::sscanf(line.c_str() + size + 1, " %dx%d", &w, &h) != 2)
                    continue;
                // Widened before multiplying. The strict comparison keeps the first of equally
                // large windows and passes over those with no area.
                if (long(w) * h > largest) {
                    largest = long(w) * h;
                    window = id;
                }
            }
            return !window.empty();
        },
        "window");
    // Needed before the wait below, which would otherwise run out, as this window does not take
    // the screen's size by itself.
    if (compositor == Compositor::Cage) {
        session.Tool({"xdotool", "windowmove", window, "0", "0"});
        session.Tool(
            {"xdotool", "windowsize", window, std::to_string(width), std::to_string(height)});
    }
    wait(
        [&] {
            RunResult r =
                Run({"xwininfo", "-id", window}, Ms(5000), {{"DISPLAY", session.Display()}});
            return r.out.find("Width: " + std::to_string(width) + "\n") != std::string::npos &&
                   r.out.find("Height: " + std::to_string(height) + "\n") != std::string::npos;
        },
        "window over the whole screen");
    // Stored only when the window has its final size.
    window_ = window;
    // The pointer in the screen's far corner, as a real desktop's pointer is somewhere: the
    // compositor learns where it is (mutter, nested, would draw its own at 0,0 until it moves),
    // and should it draw one before the program hides it, the arrow is off the screen.
    session.Tool({"xdotool", "mousemove", std::to_string(width - 2), std::to_string(height - 2)});
    // Two different places, because a move to where the pointer already stands produces no motion:
    // at least one of the two is a real one.
    session.Tool({"xdotool", "mousemove", std::to_string(width - 1), std::to_string(height - 1)});
}

// Kills the group first, while its leader still exists. Reaping is left to the destructor of the
// process member, which runs right after this body.
WaylandDesktop::~WaylandDesktop() {
    // The compositor and what it started (D-Bus, its helpers), all in its process group.
    if (compositorProcess_.Pid() > 0 && !compositorProcess_.Exited())
        kill(-compositorProcess_.Pid(), SIGKILL);
}

Process WaylandDesktop::Start(const std::string& path, const EnvChanges& more,
                              const std::vector<std::string>& args) {
    // Without DISPLAY the program cannot fall back to X and pass a Wayland test by mistake. The
    // debug setting makes libwayland log its traffic to stderr, which WaitForKeyboard reads; a
    // caller that overrides it in the added changes takes that away.
    EnvChanges env = {{"DISPLAY", std::nullopt},
                      {"WAYLAND_DISPLAY", socket_},
                      {"WAYLAND_SOCKET", std::nullopt},
                      {"XDG_RUNTIME_DIR", runtime_},
                      {"WAYLAND_DEBUG", "client"}};
    env.insert(env.end(), more.begin(), more.end());
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    return Process::Spawn(argv, {env, "", -1});
}

// Demands two equal screenshots in a row and the caller's condition, so a frame that is right but
// still changing is not accepted. The condition is not asked about the first screenshot. The
// picture is taken from the X screen, which the compositor's window covers.
Screenshot WaylandDesktop::WaitForScreen(Process& program,
                                         const std::function<bool(const Screenshot&)>& ok,
                                         const std::string& what, Ms timeout) {
    auto deadline = Clock::now() + timeout;
    std::optional<Screenshot> previous;
    for (;;) {
        Screenshot shot = session_.TakeScreenshot();
        if (previous && *previous == shot && ok(shot))
            return shot;
        previous = shot;
        if (program.Exited())
            throw Failure("the program ended while waiting for " + what + "\n" + program.Report());
        if (Clock::now() > deadline) {
            // Kept after the session's folder goes.
            const std::string file =
                (std::filesystem::temp_directory_path() /
                 ("odhad-e2e-wayland-screen-" + std::to_string(getpid()) + ".ppm"))
                    .string();
            // Saved before the throw, as the message names the file. A later timeout in the same
            // test run writes over it.
            shot.SavePpm(file);
            throw Failure("timed out waiting for " + what + " (the last screen is " + file + ")\n" +
                          program.Report() + LogTail());
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Uses the polling of WaitForStdout but ignores the output it passes, and reads the log on stderr
// instead. The program must come from Start, which switches that log on.
void WaylandDesktop::WaitForKeyboard(Process& program, Ms timeout) {
    // From libwayland's log of the events: "[time] wl_keyboard@3.enter(serial, wl_surface@9, ...)",
    // and a leave after it takes the focus away again.
    const auto focused = [&](const std::string&) {
        std::istringstream log(program.Stderr());
        // The whole log is replayed each time and the last event decides: enter, leave, enter ends
        // with the focus on.
        bool on = false;
        for (std::string line; std::getline(log, line);) {
            // The bracket directly before the object's name selects events; requests have an arrow
            // in between and do not match.
            const std::size_t at = line.find("] wl_keyboard@");
            if (at == std::string::npos)
                continue;
            if (line.find(".enter(", at) != std::string::npos)
                on = true;
            else if (line.find(".leave(", at) != std::string::npos)
                on = false;
        }
        return on;
    };
    program.WaitForStdout(focused, timeout, "the keyboard focus on the program's surface");
}

// Removes libwayland's log from a program's error output, leaving what the program wrote itself.
// The lines that are kept each end with a newline, even if the last had none.
std::string WaylandDesktop::OwnOutput(const std::string& err) {
    // libwayland's lines: "[1234.567] ..." and its "--> ..." of the requests.
    std::istringstream lines(err);
    std::string own;
    for (std::string line; std::getline(lines, line);) {
        // A log line has only digits, dots and blanks between its brackets. "[1234.567]
        // wl_display@1" is dropped, while "[info] ready" is kept, because its first other
        // character comes before the ']'.
        if (line.size() > 1 && line[0] == '[' && line.find("] ", 1) != std::string::npos &&
            line.find_first_not_of("0123456789. ", 1) == line.find(']'))
            continue;
        own += line + "\n";
    }
    return own;
}

// The keys reach the compositor's X window, and the compositor passes them to its focused client.
// The focus is not checked here, so call WaitForKeyboard first.
void WaylandDesktop::Key(const std::vector<std::string>& keys) {
    std::vector<std::string> argv = {"xdotool", "key"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    session_.Tool(argv, KeysTimeout(keys.size()));
}

// While the key is down, the repeats that the program sees follow the compositor's settings and
// not the X server's.
void WaylandDesktop::KeyDown(const std::string& key) {
    session_.Tool({"xdotool", "keydown", key});
}

// Must follow each KeyDown, or the key stays pressed for the compositor and for later keys.
void WaylandDesktop::KeyUp(const std::string& key) {
    session_.Tool({"xdotool", "keyup", key});
}

// Has to name the same compositors as the switch in Close: a test asks here first, since Close
// throws for the others.
bool WaylandDesktop::CanClose() const {
    return compositor_ == Compositor::Sway || compositor_ == Compositor::Mutter ||
           compositor_ == Compositor::Kwin;
}

// Asks the focused window to close, so the program under test must have the focus. The program
// ends in its own time, and the caller waits for that.
void WaylandDesktop::Close() {
    switch (compositor_) {
    case Compositor::Sway: {
        std::string ipc;
        std::error_code error;
        // Sway's control socket carries changing numbers in its name, so it is found by its prefix
        // in the runtime directory.
        for (const auto& entry : std::filesystem::directory_iterator(runtime_, error))
            if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0)
                ipc = entry.path().string();
        RunResult r = Run({"swaymsg", "-s", ipc, "kill"}, Ms(5000));
        if (r.exitCode != 0)
            throw Failure("swaymsg kill failed: " + r.err + r.out);
        return;
    }
    case Compositor::Mutter:
    case Compositor::Kwin:
        // Their close shortcut.
        Key({"alt+F4"});
        return;
    default:
        throw Failure(Name(compositor_) + " has no way to ask a window to close");
    }
}

// Ends the compositor as a crash would, helpers in its group included, and returns when it has
// been reaped. The programs under test are in groups of their own and live on, to notice the lost
// connection.
void WaylandDesktop::Kill() {
    kill(-compositorProcess_.Pid(), SIGKILL);
    compositorProcess_.WaitExit(Ms(5000));
}

// The session's logs follow the compositor's, because a compositor that fails to start may do so
// on account of the X server beneath it.
std::string WaylandDesktop::LogTail() const {
    std::ifstream in(dir_.File("compositor.log"));
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return "--- " + Name(compositor_) + "'s log:\n" + Tail(log) + "\n" + session_.LogTail();
}

} // namespace e2e
