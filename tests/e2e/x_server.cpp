/*
 * Runs a private X display for a test and starts programs on it. The constructor checks the tools,
 * starts the server, learns its display number through a pipe and then, if asked, starts the
 * window manager and waits for it. Later calls run command-line X clients with DISPLAY pointing at
 * that server, and screenshots are checked against the session's stored size. Launching a program
 * means starting it, finding its window, giving it the focus and waiting for a frame, with one
 * deadline for the waiting.
 */
#include "tests/e2e/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

// xdotool waits 12 ms between keys, and on a busy machine each wait takes longer: a long series
// of keys needs time in proportion to its length.
Ms KeysTimeout(std::size_t keys) {
    // Ten keys get 5000 + 1000 = 6000 ms.
    return Ms(5000 + 100 * static_cast<long>(keys));
}

XvfbSession::XvfbSession(int width, int height, Manager manager, Size size,
                         const std::vector<std::string>& serverOptions)
    : width_(width), height_(height) {
    // Looked up before anything starts, and gathered into one message, so a bare machine reports
    // its whole list at once. The second name of a pair is the package to install.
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
        argv.insert(argv.end(), serverOptions.begin(), serverOptions.end());
        display_ = StartServer(xvfb_, argv, "xvfb.log", {});
    } else {
        // Xvfb's screen cannot change its size; a nested Xephyr's can, with xrandr -s.
        if (!OnPath("Xephyr") || !OnPath("xrandr"))
            throw Failure("a screen that changes its size needs Xephyr (package xserver-xephyr) "
                          "and xrandr (package x11-xserver-utils)");
        // The outer screen is at least 1920x1200, so a nested 640x480 screen has room to grow
        // inside it.
        const std::string host = std::to_string(std::max(width, 1920)) + "x" +
                                 std::to_string(std::max(height, 1200)) + "x24";
        std::string hostDisplay =
            StartServer(host_, {"Xvfb", "-screen", "0", host}, "xvfb-host.log", {});
        display_ =
            StartServer(xvfb_,
                        {"Xephyr", "-screen", std::to_string(width) + "x" + std::to_string(height),
                         "-resizeable", "-br"},
                        "xvfb.log", {{"DISPLAY", hostDisplay}});
    }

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
    // Inserted right after the program's name. Descriptor 3 is where Spawn puts the pipe's write
    // end, and -noreset keeps the server from resetting itself when its last client disconnects,
    // which happens between short tool runs.
    argv.insert(argv.begin() + 1, {"-displayfd", "3", "-nolisten", "tcp", "-noreset"});
    try {
        server = Process::Spawn(argv, {env, dir_.File(log), ready[1]});
    } catch (...) {
        close(ready[0]);
        close(ready[1]);
        throw;
    }
    // The parent's copy has to go, or the read below would never see the end of the pipe if the
    // server died.
    close(ready[1]);
    std::string number;
    auto deadline = Clock::now() + Ms(10000);
    // The number may come in pieces, so bytes are gathered until the newline: "99\n" becomes
    // ":99". The deadline is for the whole number, not for each byte.
    while (number.empty() || number.back() != '\n') {
        auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now());
        pollfd fd{ready[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            close(ready[0]);
            throw Failure(argv.front() + " did not start within 10 s\n" + LogTail());
        }
        char c;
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

void XvfbSession::Resize(int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    Tool({"xrandr", "-s", size});
    // xrandr's return is not taken as proof: the root window is asked until it has the new size.
    // The newline in the search keeps "Width: 80" from matching 800.
    bool done = PollUntil(
        [&] {
            RunResult r = Tool({"xwininfo", "-root"});
            return r.out.find("Width: " + std::to_string(width) + "\n") != std::string::npos &&
                   r.out.find("Height: " + std::to_string(height) + "\n") != std::string::npos;
        },
        Ms(5000));
    if (!done)
        throw Failure("the screen did not become " + size);
    // Stored only once the screen has changed, because TakeScreenshot measures its bytes against
    // these values.
    width_ = width;
    height_ = height;
}

void XvfbSession::KillServer() {
    xvfb_.Signal(SIGKILL);
    // Waiting also reaps the server, so callers find it gone on return.
    xvfb_.WaitExit(Ms(5000));
}

XvfbSession::~XvfbSession() {
    try {
        // Clients end before the server they are connected to, and a nested server before its
        // host.
        windowManager_.Stop(Ms(2000));
        xvfb_.Stop(Ms(2000));
        host_.Stop(Ms(2000));
    } catch (const Failure&) {
        // Killed already; the processes' own destructors try once more.
    }
}

// A log that is absent or empty adds nothing, so this can be called at any stage of the start.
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

RunResult XvfbSession::Tool(const std::vector<std::string>& argv, Ms timeout) const {
    RunResult r = Run(argv, timeout, {{"DISPLAY", display_}});
    // The tool's own error output goes into the message, cut to its end.
    if (r.exitCode != 0)
        throw Failure("`" + Joined(argv) + "` failed with " + std::to_string(r.exitCode) + ": " +
                      Tail(r.err));
    return r;
}

Screenshot XvfbSession::TakeScreenshot() const {
    // import writes bare RGB bytes with no header, so the size must come from the session: 640x480
    // has to be 921600 bytes.
    RunResult r = Tool({"import", "-window", "root", "-depth", "8", "rgb:-"}, Ms(10000));
    return Screenshot(width_, height_, std::vector<uint8_t>(r.out.begin(), r.out.end()));
}

void XvfbSession::SetKeyboardLayout(const std::string& layout) {
    if (!OnPath("setxkbmap"))
        throw Failure("setxkbmap (package x11-xkb-utils) is not installed");
    Tool({"setxkbmap", layout});
}

App XvfbSession::Launch(const std::string& path, const LaunchOptions& options) {
    return Attach(Start(path, options), options);
}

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
    // Appended last, and later changes win, so a caller can override even DISPLAY.
    env.insert(env.end(), options.env.begin(), options.env.end());
    return Process::Spawn(argv, {env, "", -1});
}

App XvfbSession::Attach(Process process, const LaunchOptions& options) {
    // The App refers back to this session, which must outlive it.
    App app(*this, std::move(process));

    // One deadline for finding, focusing and drawing. left() stops at zero, because a negative
    // time would mean nothing to the waits.
    auto deadline = Clock::now() + options.timeout;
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
                // The geometry is asked only after two equal screenshots, which spares a process
                // for frames still changing.
                bool same = previous && *previous == shot;
                previous = shot;
                if (!same || app.WindowGeometry() != Screen())
                    return false;
                // An all-black screen is also stable, so one lit pixel is required before the
                // frame counts.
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

} // namespace e2e
