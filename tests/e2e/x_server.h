// A virtual X display for end-to-end tests: an Xvfb screen (or a nested Xephyr's, which can
// change its size) with a window manager, programs started on it and their windows awaited,
// X clients run on it, screenshots, the keyboard's layout.
//
//     XvfbSession s(640, 480);
//     App app = s.Launch(path);           // waits until its window shows a settled frame
//     app.Key("Down");
//     Screenshot shot = s.TakeScreenshot();
//     uint32_t rgb = shot.At(10, 20);      // 0xRRGGBB
//     app.Close();
//     int code = app.WaitExit(5s);
//
// Every wait has a timeout and fails with a Failure that says what was awaited and what the
// program printed. The window managers it can run are in window_managers.cpp.
#pragma once

#include "tests/e2e/app_window.h"
#include "tests/e2e/process.h"
#include "tests/e2e/screenshot.h"
#include "tests/e2e/temp_dir.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct LaunchOptions {
    std::vector<std::string> args;
    EnvChanges env; // applied after DISPLAY is set
    std::string windowName = "Odhad";
    // When the first frame counts as shown; unset: the window covers the screen and two
    // screenshots in a row are the same and not all black.
    std::function<bool(const Screenshot&)> ready;
    Ms timeout{10000};
    // Whether to give the window the focus first, as a click would; off, the window must get it
    // by itself.
    bool activate = true;
};

class XvfbSession {
  public:
    // Starts Xvfb on a free display with a width x height x 24 screen, and a window manager
    // unless told otherwise. Throws Failure naming any missing tool.
    // Resizable: the screen can change its size (Resize), as a teacher switches to a
    // projector's resolution.
    enum class Manager { Openbox, None };
    enum class Size { Fixed, Resizable };
    // serverOptions follow the display server's own (Xvfb's "-extension MIT-SHM", say).
    XvfbSession(int width, int height, Manager manager = Manager::Openbox, Size size = Size::Fixed,
                const std::vector<std::string>& serverOptions = {});
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    const std::string& Display() const { return display_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    Geometry Screen() const { return {0, 0, width_, height_}; }

    // Starts the program on this display and waits until its window shows its first frame.
    App Launch(const std::string& path, const LaunchOptions& options = {});
    // The two halves of Launch, for doing something in between: starts the program, and waits
    // for the window of a program started so.
    Process Start(const std::string& path, const LaunchOptions& options = {});
    App Attach(Process process, const LaunchOptions& options = {});
    Screenshot TakeScreenshot() const;
    // Runs an X client on this display; throws Failure unless it exits with 0.
    RunResult Tool(const std::vector<std::string>& argv, Ms timeout = Ms(5000)) const;
    // An XKB layout such as "cz" or "us".
    void SetKeyboardLayout(const std::string& layout);
    // A file name in the session's own temporary directory.
    std::string File(const std::string& name) const { return dir_.File(name); }

    // The end of the display server's and the window manager's logs, for failure messages.
    std::string LogTail() const;

    // The display server and the window manager, for benchmarks of what a client costs them.
    const Process& ServerProcess() const { return xvfb_; }
    const Process& WindowManagerProcess() const { return windowManager_; }

    // Ends the display server at once, as a crash does.
    void KillServer();

    // Changes the screen's size (only with Size::Resizable).
    void Resize(int width, int height);

    // Starts a window manager (openbox, metacity, icewm, xfwm4, fluxbox, awesome, i3,
    // matchbox-window-manager, mutter, fvwm3, bspwm, twm or xmonad, in its default
    // configuration) and returns at once, as a desktop starts it beside the program. Throws
    // Failure naming a missing one.
    // `options` follow the window manager's own.
    void StartWindowManager(const std::string& name = "openbox",
                            const std::vector<std::string>& options = {});
    // Waits until the window manager started by StartWindowManager handles new windows (or has
    // announced itself on the root window, as the desktop conventions say).
    void WaitForWindowManager(Ms timeout);
    // Ends the window manager (SIGTERM, as a session ends it), and waits until it has.
    void StopWindowManager();

  private:
    std::string StartServer(Process& server, std::vector<std::string> argv, const std::string& log,
                            const EnvChanges& env);

    int width_;
    int height_;
    TempDir dir_;
    std::string display_;
    Process host_; // the display a nested server shows its screen on
    Process xvfb_;
    Process windowManager_;
    std::string windowManagerName_;
};

// How long xdotool may take to send this many keys.
Ms KeysTimeout(std::size_t keys);

} // namespace e2e
