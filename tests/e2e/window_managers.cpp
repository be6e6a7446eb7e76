// The window managers a session can run, each in its default configuration, and how to tell
// that one has taken over the display.
#include "tests/e2e/x_server.h"

#include <filesystem>
#include <fstream>

namespace e2e {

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
        for (const auto& [from, to] : copies)
            std::filesystem::copy_file(std::filesystem::path("/etc/X11/fluxbox") / from,
                                       config / to,
                                       std::filesystem::copy_options::overwrite_existing);
        std::ofstream(config / "overlay") << "background: unset\n";
        argv = {"fluxbox"};
    } else {
        argv = {name};
    }
    argv.insert(argv.end(), options.begin(), options.end());
    if (!OnPath(argv.front()))
        throw Failure(argv.front() + " is not installed");
    windowManager_ = Process::Spawn(argv, {env, dir_.File("wm.log"), -1});
}

namespace {

// The window managers that keep no desktop conventions, and so announce nothing: they are ready
// once they take on a new window.
bool AnnouncesNothing(const std::string& name) {
    return name == "twm" || name == "xmonad";
}

} // namespace

void XvfbSession::StopWindowManager() {
    windowManager_.Stop(Ms(5000));
}

void XvfbSession::WaitForWindowManager(Ms timeout) {
    const std::string readyFile = dir_.File("openbox-ready");
    if (AnnouncesNothing(windowManagerName_)) {
        // A window of a tool's, taken on (WM_STATE set) once the window manager handles them.
        // At a place of its own: twm lets the user place any other new window by hand.
        Process probe = Process::Spawn({"xev", "-name", "odhad-wm-probe", "-geometry", "10x10+0+0"},
                                       {{{"DISPLAY", display_}}, "", -1});
        bool taken = PollUntil(
            [&] {
                if (windowManager_.Exited())
                    return false;
                RunResult r = Run({"xdotool", "search", "--name", "^odhad-wm-probe$"}, Ms(5000),
                                  {{"DISPLAY", display_}});
                auto windows = CompleteLines(r.out);
                return r.exitCode == 0 && !windows.empty() &&
                       Run({"xprop", "-id", windows.front(), "WM_STATE"}, Ms(5000),
                           {{"DISPLAY", display_}})
                               .out.find("window state: Normal") != std::string::npos;
            },
            timeout);
        probe.Stop(Ms(2000));
        if (!taken)
            throw Failure(windowManagerName_ + " did not take over the display " + display_ + "\n" +
                          LogTail());
        return;
    }
    // The check window the window manager names on the root and on itself.
    auto announced = [&] {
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
        if (line.find("  Width: ") == 0)
            width = std::stoi(line.substr(9));
        if (line.find("  Height: ") == 0)
            height = std::stoi(line.substr(10));
    }
    width_ = width;
    height_ = height;
}

} // namespace e2e
