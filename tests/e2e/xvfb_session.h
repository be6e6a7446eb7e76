// Runs programs in a real X display for end-to-end tests: a virtual screen (Xvfb) with a window
// manager, the program's output captured, real key events, screenshots.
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
// program printed. Whatever is still running is killed when its owner goes, also when a test
// fails half-way (and by the kernel should the test process itself die).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using Ms = std::chrono::milliseconds;

class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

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

// A rectangle on the screen.
struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};

class Screenshot {
  public:
    Screenshot(int width, int height, std::vector<uint8_t> rgb);
    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t At(int x, int y) const; // 0xRRGGBB
    bool operator==(const Screenshot&) const = default;
    // Binary PPM, for looking at a failure.
    bool SavePpm(const std::string& path) const;

  private:
    int width_;
    int height_;
    std::vector<uint8_t> rgb_;
};

// Where the 640x480 picture lies on the screen: its top-left corner and the size of one of its
// pixels.
struct PictureFit {
    double scale = 1;
    int x = 0;
    int y = 0;

    // Where the program shows the picture in the given area: the largest whole-number scale
    // from 2x up, else the largest 4:3 area; centred. 1:1 at 640x480; at 1280x1024 2x, 1280x960
    // at y 32.
    static PictureFit Within(const Geometry& area);
    // The screen rectangle showing picture pixel (px, py).
    Geometry PixelRect(int px, int py) const;
    Geometry Bounds() const;
};

inline constexpr int PictureWidth = 640;
inline constexpr int PictureHeight = 480;

// The 640x480 picture back from a screenshot as 0xRRGGBB, row by row, each pixel read from the
// middle of its block on the screen.
std::vector<uint32_t> ReadPicture(const Screenshot& shot, const PictureFit& fit);

// A directory under /tmp, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

class XvfbSession;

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

// A program running in a session, with its window. The session must outlive it.
class App {
  public:
    App(XvfbSession& session, Process process);

    Process& Proc() { return process_; }
    const std::string& Window() const { return window_; }

    // xdotool key names, space-separated: "Down", "shift+s KP_Enter". Sent through XTEST, as a
    // keyboard would, after checking that the window has the focus.
    void Key(const std::string& keys);
    void Type(const std::string& text);
    // Presses and releases one key separately: held down, the server's auto-repeat repeats it.
    void KeyDown(const std::string& key);
    void KeyUp(const std::string& key);
    // The close request the window manager's close button sends.
    void Close();
    int WaitExit(Ms timeout) { return process_.WaitExit(timeout); }

    // The window's inner area on the screen.
    Geometry WindowGeometry() const;
    // The window that has the keyboard focus now (as xdotool names windows), or "none".
    std::string FocusedWindow() const;
    // Waits until ok(screenshot) holds and returns that screenshot. Throws Failure on timeout,
    // keeping the last screenshot as a PPM file named in the message.
    Screenshot WaitForScreen(const std::function<bool(const Screenshot&)>& ok, Ms timeout,
                             const std::string& what);

  private:
    friend class XvfbSession;
    void FindWindow(const std::string& name, Ms timeout);
    void Focus(Ms timeout);
    void RequireFocus(const std::string& keys) const;

    XvfbSession* session_;
    Process process_;
    std::string window_;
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

// A Wayland compositor nested on a session's virtual X screen (its X11 backend, drawing without a
// GPU), filling it, and programs as its Wayland clients: no DISPLAY. The keys go to the
// compositor's window on the X screen (xdotool), and through it to the program; the screenshots
// are of the X screen. The session must outlive it, and have no window manager, so that the
// compositor's window has the keys.
//  - weston (at an output scale of 1, 2 or 3: its output is the screen's size in device pixels);
//  - kwin_wayland (a copy of the program without its file capability, which a container cannot
//    grant, and QPainter compositing);
//  - mutter (nested, Wayland only);
//  - sway and cage (wlroots, the pixman renderer; as an unprivileged user when run as root,
//    since both refuse to run as root).
class WaylandDesktop {
  public:
    enum class Compositor { Weston, Kwin, Mutter, Sway, Cage };

    // Starts the compositor with its own runtime directory and waits for its socket and its
    // window over the whole screen. Throws Failure when it does not start.
    explicit WaylandDesktop(XvfbSession& session, Compositor compositor = Compositor::Weston,
                            int scale = 1);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    static std::string Name(Compositor compositor);
    Compositor Which() const { return compositor_; }

    // Starts the program as a Wayland client of this compositor; more is applied last. The
    // client writes libwayland's log of its requests and events on stderr (WAYLAND_DEBUG), by
    // which WaitForKeyboard knows when it has the keyboard; a benchmark turns it off with
    // {"WAYLAND_DEBUG", std::nullopt}.
    Process Start(const std::string& path, const EnvChanges& more = {},
                  const std::vector<std::string>& args = {});
    // Waits until the compositor has given the program's surface the keyboard focus: keys sent
    // before are nobody's (the X11 tests wait for the focus in the same way).
    void WaitForKeyboard(Process& program, Ms timeout = Ms(10000));
    // What the program wrote on stderr, but libwayland's log.
    static std::string OwnOutput(const std::string& err);
    // The screen once it has stayed the same over two looks and ok holds. Throws Failure on
    // timeout or when the program ends first.
    Screenshot WaitForScreen(Process& program, const std::function<bool(const Screenshot&)>& ok,
                             const std::string& what, Ms timeout = Ms(10000));
    // xdotool key names, sent to the compositor's window on the X screen.
    void Key(const std::vector<std::string>& keys);
    void KeyDown(const std::string& key);
    void KeyUp(const std::string& key);

    // Whether the compositor has a way to ask a window to close (a close shortcut or command),
    // and that request to the window that has the keyboard focus.
    bool CanClose() const;
    void Close();
    // Kills the compositor, as when it crashes.
    void Kill();
    // The compositor's own repeat of a held key (its repeat_info), in ms: the delay and the time
    // between repeats.
    static constexpr int kRepeatDelayMs = 400;
    static constexpr int kRepeatIntervalMs = 25;

    const Process& CompositorProcess() const { return compositorProcess_; }
    // The compositor's window on the X screen, as xdotool names windows.
    const std::string& Window() const { return window_; }
    std::string LogTail() const;

  private:
    XvfbSession& session_;
    Compositor compositor_;
    TempDir dir_;         // readable by the compositor's user
    std::string runtime_; // XDG_RUNTIME_DIR
    std::string socket_;  // WAYLAND_DISPLAY
    std::string window_;
    Process compositorProcess_;
};

} // namespace e2e
