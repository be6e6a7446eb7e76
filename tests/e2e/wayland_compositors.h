// Wayland compositors for end-to-end tests, nested on a session's virtual X screen, and programs
// as their clients.
#pragma once

#include "tests/e2e/process.h"
#include "tests/e2e/screenshot.h"
#include "tests/e2e/temp_dir.h"
#include "tests/e2e/x_server.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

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
    // repeatsPerSecond: the compositor's repeat rate, kRepeatIntervalMs's unless told.
    explicit WaylandDesktop(XvfbSession& session, Compositor compositor = Compositor::Weston,
                            int scale = 1, int repeatsPerSecond = 1000 / kRepeatIntervalMs);
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    static std::string Name(Compositor compositor);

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

// For the tests' parameters: the compositor by its name.
inline void PrintTo(WaylandDesktop::Compositor compositor, std::ostream* out) {
    *out << WaylandDesktop::Name(compositor);
}

} // namespace e2e
