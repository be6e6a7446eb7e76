// A connection of a benchmark's own to a display, for timing what a client shows for a key: key
// events through XTEST, as a keyboard sends them, and the X server's damage reports of a
// window's contents (DAMAGE), both spoken directly with the X library's extension calls.
#pragma once

#include "tests/e2e/screenshot.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace e2e {

class XProbe {
  public:
    // Throws Failure when the display or one of the extensions cannot be used.
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    // Presses or releases the key of an X key symbol's name ("Down"), and sends it at once.
    void Key(const std::string& name, bool press);
    // A compositing manager draws the screen (it owns _NET_WM_CM_S0).
    bool CompositingManagerRunning();
    // Reports the changes of this window's contents from now on (a window id as xdotool gives it).
    void Watch(const std::string& window);
    // One report of a change: when it came (CLOCK_MONOTONIC, ns) and the window's area changed.
    struct Report {
        int64_t ns = 0;
        Geometry area;
    };
    // The damage reports that come within `first` and then until none has come for `quiet`.
    std::vector<Report> Reports(std::chrono::milliseconds first, std::chrono::milliseconds quiet);
    // Their times alone.
    std::vector<int64_t> Damage(std::chrono::milliseconds first, std::chrono::milliseconds quiet);
    // The next report, as soon as it comes; none after the timeout.
    std::optional<Report> Next(std::chrono::milliseconds timeout);

  private:
    ::_XDisplay* display_ = nullptr;
    int xtest_ = 0;
    int damage_ = 0;
    int damageEvent_ = 0;
    unsigned long watched_ = 0;
    unsigned long damageId_ = 0;
};

int64_t MonotonicNs();

} // namespace e2e
