/*
 * Runs a compositor as a child process and drives it from outside: keys and pointer moves go in
 * through xdotool, and its state comes back by polling sockets, xwininfo, screenshots and logs.
 * The constructor builds a private folder, writes each compositor's configuration, spawns it and
 * returns once socket, window and size are all there, so a constructed object is ready for
 * clients. The socket name and runtime directory settled there are what Start hands to a program.
 * The protocol log that Start switches on is in turn what WaitForKeyboard reads and OwnOutput
 * strips. Failures surface as exceptions carrying the tail of the compositor's log.
 */
#include "tests/e2e/wayland_compositors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The user that runs a compositor which refuses root, and its group.
constexpr uid_t kUnprivileged = 65534; // nobody
constexpr gid_t kUnprivilegedGroup = 65534;

// The effective user id counts here, since it decides whether the chown calls and the change of
// user below can work.
bool AsRoot() {
    return geteuid() == 0;
}

// A failed open leaves the stream in its failed state, so the one check after the insertion covers
// that as well. The folder must already exist: the stream creates the file but no directories.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    if (!out)
        throw Failure("cannot write " + path);
}

// The socket a compositor made in its runtime directory ("wayland-0", ...), or "".
std::string SocketIn(const std::string& runtime) {
    // With an error code, a directory that cannot be opened gives an empty loop instead of an
    // exception, and the caller simply polls again.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, error)) {
        // The dot test drops the lock file beside the socket: "wayland-0" passes, "wayland-0.lock"
        // does not. The file type is checked too, so an ordinary file of a fitting name is not
        // taken for the socket.
        const std::string name = entry.path().filename().string();
        if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos &&
            entry.is_socket(error))
            return name;
    }
    return "";
}

} // namespace

// The name serves three ends: the constructor looks it up on the PATH, messages and logs quote it,
// and PrintTo labels test parameters with it.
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

// runtime_ is built from dir_, so dir_ has to stay declared before it in the class. scale reaches
// weston alone, and repeatsPerSecond reaches weston, kwin and sway; the other compositors are
// started without them.
WaylandDesktop::WaylandDesktop(XvfbSession& session, Compositor compositor, int scale,
                               int repeatsPerSecond)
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
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    // Started by an ordinary user, sway and cage run as that user and nothing has to change hands.
    // The other three keep the current user even when that is root.
    const bool unprivileged =
        AsRoot() && (compositor == Compositor::Sway || compositor == Compositor::Cage);
    if (unprivileged && chown(runtime_.c_str(), kUnprivileged, kUnprivilegedGroup) != 0)
        throw Failure("cannot give " + runtime_ + " to the unprivileged user");
    const int width = session.Width();
    const int height = session.Height();
    // WAYLAND_DISPLAY is taken out so that a Wayland session around the tests is not picked as the
    // parent display. The home and XDG folders point into the temporary directory, which keeps the
    // user's own settings from affecting a run.
    EnvChanges env = {
        {"DISPLAY", session.Display()},           {"XDG_RUNTIME_DIR", runtime_},
        {"WAYLAND_DISPLAY", std::nullopt},        {"HOME", dir_.Path()},
        {"XDG_CONFIG_HOME", dir_.File("config")}, {"XDG_CACHE_HOME", dir_.File("cache")},
        {"XDG_DATA_HOME", dir_.File("data")}};
    std::vector<std::string> argv;
    // Made before the switch because the kwin case writes its files straight into this folder.
    std::filesystem::create_directories(dir_.File("config"));
    // The compositor's own repeat, the same everywhere: the tests hold keys by it.
    const std::string delay = std::to_string(kRepeatDelayMs);
    // The delay is in milliseconds but the rate is in repeats per second: the default interval of
    // 25 ms gives 1000 / 25 = 40.
    const std::string rate = std::to_string(repeatsPerSecond);
    switch (compositor) {
    case Compositor::Weston:
        // No panel: the window's place on the screen is then the same as on other desktops.
        WriteFile(dir_.File("weston.ini"), "[core]\nidle-time=0\n[shell]\npanel-position=none\n"
                                           "[keyboard]\nrepeat-rate=" +
                                               rate + "\nrepeat-delay=" + delay + "\n");
        socket_ = "odhad-test";
        // The size is given before scaling: a 640x480 screen at scale 2 asks for 320x240, which
        // fills 640x480 device pixels. The scale must divide both sides evenly, because at 3 the
        // width would come to 213 * 3 = 639 and the exact size check below would never hold.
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
        env.push_back({"KWIN_COMPOSE", "Q"});
        // dbus-run-session gives the compositor a session bus of its own and ends with it, so the
        // exit of this wrapper still tells the waits below that the compositor is gone.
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
        env.push_back({"WLR_BACKENDS", "x11"});
        env.push_back({"WLR_RENDERER", "pixman"});
        env.push_back({"WLR_X11_OUTPUTS", "1"});
        // No socket name is passed here or for cage. socket_ stays empty, and the first wait fills
        // it with the name found in the runtime directory.
        argv = {"sway", "-c", dir_.File("sway.conf")};
        break;
    case Compositor::Cage:
        env.push_back({"WLR_BACKENDS", "x11"});
        env.push_back({"WLR_RENDERER", "pixman"});
        env.push_back({"WLR_X11_OUTPUTS", "1"});
        // cage shows the program it starts; this one shows nothing and only keeps cage running,
        // for the program under test to come as a client of its own.
        argv = {"cage", "--", "sleep", "100000"};
        break;
    }
    if (unprivileged) {
        for (const char* folder : {"config", "cache", "data"}) {
            // "config" exists by now, which create_directories accepts. All three must belong to
            // the unprivileged user before the spawn, since the home folder above them is writable
            // by its owner alone and that user could not create them.
            std::filesystem::create_directories(dir_.File(folder));
            if (chown(dir_.File(folder).c_str(), kUnprivileged, kUnprivilegedGroup) != 0)
                throw Failure("cannot give " + dir_.File(folder) + " to the unprivileged user");
        }
        // setpriv changes the ids and then executes the rest in the same process, giving "setpriv
        // --reuid=65534 --regid=65534 --clear-groups sway -c ...". The process id kept below is
        // therefore the compositor's own.
        argv.insert(argv.begin(),
                    {"setpriv", "--reuid=" + std::to_string(kUnprivileged),
                     "--regid=" + std::to_string(kUnprivilegedGroup), "--clear-groups"});
    }
    compositorProcess_ = Process::Spawn(argv, {env, dir_.File("compositor.log"), -1});
    // One deadline is shared by the three waits: if the socket takes 15 seconds, the window and
    // its size have 5 left between them.
    auto deadline = Clock::now() + Ms(20000);
    auto wait = [&](const std::function<bool()>& done, const std::string& what) {
        // The condition is tested before the exit and the deadline, so a result that arrives at
        // the last moment still counts.
        while (!done()) {
            if (compositorProcess_.Exited() || Clock::now() > deadline)
                throw Failure(name + " did not start: no " + what + "\n" + LogTail());
            std::this_thread::sleep_for(kPollInterval);
        }
    };
    wait(
        [&] {
            // Once found, the name is kept and not searched for again. A name fixed in the switch
            // skips the search and waits for its file to appear.
            if (socket_.empty())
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
                // A child's line looks like: 0x200003 "title": ("a" "b")  640x480+0+0  +0+0.
                // Reading the size after the last closing bracket keeps digits or brackets in a
                // title from being mistaken for it, and heading lines fall out because their first
                // word is no hexadecimal id.
                const std::size_t size = line.find_last_of(')');
                int w = 0;
                int h = 0;
                if (id.rfind("0x", 0) != 0 || size == std::string::npos ||
                    std::sscanf(line.c_str() + size + 1, " %dx%d", &w, &h) != 2)
                    continue;
                // Starting from 0 with a strict comparison, windows without area are passed over
                // and the first of equally large ones wins.
                if (long(w) * h > largest) {
                    largest = long(w) * h;
                    window = id;
                }
            }
            return !window.empty();
        },
        "window");
    if (compositor == Compositor::Cage) {
        session.Tool({"xdotool", "windowmove", window, "0", "0"});
        session.Tool(
            {"xdotool", "windowsize", window, std::to_string(width), std::to_string(height)});
    }
    wait(
        [&] {
            RunResult r =
                Run({"xwininfo", "-id", window}, Ms(5000), {{"DISPLAY", session.Display()}});
            // The line break is part of the search so that a width of 640 does not match "Width:
            // 6400".
            return r.out.find("Width: " + std::to_string(width) + "\n") != std::string::npos &&
                   r.out.find("Height: " + std::to_string(height) + "\n") != std::string::npos;
        },
        "window over the whole screen");
    window_ = window;
    // The pointer in the screen's far corner, as a real desktop's pointer is somewhere: the
    // compositor learns where it is (mutter, nested, would draw its own at 0,0 until it moves),
    // and should it draw one before the program hides it, the arrow is off the screen.
    session.Tool({"xdotool", "mousemove", std::to_string(width - 2), std::to_string(height - 2)});
    // A second move to a different place makes sure the pointer really travels: had it already
    // been at one of the two points, a single move there would produce no motion event.
    session.Tool({"xdotool", "mousemove", std::to_string(width - 1), std::to_string(height - 1)});
}

Process WaylandDesktop::Start(const std::string& path, const EnvChanges& more,
                              const std::vector<std::string>& args) {
    // Without DISPLAY the program cannot fall back to X11. WAYLAND_SOCKET goes too, because
    // libwayland prefers an inherited connection to the name in WAYLAND_DISPLAY.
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

Screenshot WaylandDesktop::WaitForScreen(Process& program,
                                         const std::function<bool(const Screenshot&)>& ok,
                                         const std::string& what, Ms timeout) {
    auto deadline = Clock::now() + timeout;
    std::optional<Screenshot> previous;
    for (;;) {
        Screenshot shot = session_.TakeScreenshot();
        // The first look can never return, as there is nothing to compare it with. ok is asked
        // only about a picture equal to the one before it, so a half-drawn frame that is still
        // changing does not reach it.
        if (previous && *previous == shot && ok(shot))
            return shot;
        previous = shot;
        if (program.Exited())
            throw Failure("the program ended while waiting for " + what + "\n" + program.Report());
        // The process id in the file name keeps test processes running side by side apart; a later
        // timeout in the same process overwrites the picture.
        if (Clock::now() > deadline) {
            // Kept after the session's folder goes.
            const std::string file =
                (std::filesystem::temp_directory_path() /
                 ("odhad-e2e-wayland-screen-" + std::to_string(getpid()) + ".ppm"))
                    .string();
            shot.SavePpm(file);
            throw Failure("timed out waiting for " + what + " (the last screen is " + file + ")\n" +
                          program.Report() + LogTail());
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

void WaylandDesktop::WaitForKeyboard(Process& program, Ms timeout) {
    // From libwayland's log of the events: "[time] wl_keyboard@3.enter(serial, wl_surface@9, ...)",
    // and a leave after it takes the focus away again.
    const auto focused = [&](const std::string&) {
        // The whole log is replayed at each check and the last event decides: enter, leave, enter
        // counts as focused, enter, leave does not. This needs the WAYLAND_DEBUG setting from
        // Start, so a program started without it would run into the timeout.
        std::istringstream log(program.Stderr());
        bool on = false;
        for (std::string line; std::getline(log, line);) {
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

std::string WaylandDesktop::OwnOutput(const std::string& err) {
    // libwayland's lines: "[1234.567] ..." and its "--> ..." of the requests.
    std::istringstream lines(err);
    std::string own;
    for (std::string line; std::getline(lines, line);) {
        // A line is dropped when only digits, dots and spaces stand between its opening bracket
        // and the first closing one. "[1234.567] wl_display@1..." goes, while "[warn] text" stays,
        // as its first other character is the "w".
        if (line.size() > 1 && line[0] == '[' && line.find("] ", 1) != std::string::npos &&
            line.find_first_not_of("0123456789. ", 1) == line.find(']'))
            continue;
        // Each kept line gets a line break, even a last one that had none, so compare results with
        // that in mind.
        own += line + "\n";
    }
    return own;
}

// All the keys go in one xdotool run, in order, with a time limit that depends on how many there
// are.
void WaylandDesktop::Key(const std::vector<std::string>& keys) {
    std::vector<std::string> argv = {"xdotool", "key"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    session_.Tool(argv, KeysTimeout(keys.size()));
}

// The key stays down after xdotool ends, and the compositor repeats it at its own rate until KeyUp
// is called for the same key.
void WaylandDesktop::KeyDown(const std::string& key) {
    session_.Tool({"xdotool", "keydown", key});
}

void WaylandDesktop::KeyUp(const std::string& key) {
    session_.Tool({"xdotool", "keyup", key});
}

// Must agree with the cases in Close, which throws for the compositors left out here.
bool WaylandDesktop::CanClose() const {
    return compositor_ == Compositor::Sway || compositor_ == Compositor::Mutter ||
           compositor_ == Compositor::Kwin;
}

void WaylandDesktop::Close() {
    switch (compositor_) {
    case Compositor::Sway: {
        // The name of sway's command socket varies between runs, so it is found by its prefix in
        // the runtime directory.
        std::string ipc;
        std::error_code error;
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

void WaylandDesktop::Kill() {
    // The negative id signals the whole process group, which reaches a compositor running beneath
    // dbus-run-session and not just the wrapper. It relies on the spawned process leading a group
    // of its own.
    kill(-compositorProcess_.Pid(), SIGKILL);
    compositorProcess_.WaitExit(Ms(5000));
}

// The constructor already calls this while it waits, so it may use only members that are set
// before the spawn. The file is read afresh each time, and one that cannot be opened yields an
// empty log.
std::string WaylandDesktop::LogTail() const {
    std::ifstream in(dir_.File("compositor.log"));
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return "--- " + Name(compositor_) + "'s log:\n" + Tail(log) + "\n" + session_.LogTail();
}

} // namespace e2e
