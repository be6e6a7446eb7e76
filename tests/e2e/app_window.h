// A program's window on a session's X display: found by its name, given the keyboard focus, sent
// keys through that focus as a keyboard sends them, its place on the screen, its screen awaited.
#pragma once

#include "tests/e2e/process.h"
#include "tests/e2e/screenshot.h"

#include <functional>
#include <string>

namespace e2e {

class XvfbSession;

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
    // What the window itself holds, as the program drew it: under a compositing window manager
    // its own pixmap, which is not always what the screen shows.
    Screenshot Contents() const;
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

} // namespace e2e
