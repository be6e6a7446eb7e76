// The Linux window's backend: the window on a Wayland compositor (platform/wayland), which shows
// the picture crisp at any output scale, and where no Wayland connection can be made, on the X
// server that DISPLAY names (platform/x11). The program's one console line goes to standard
// error, in UTF-8.
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/linux/signals.h"
#include "platform/wayland/wayland.h"
#include "platform/x11/x11.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

enum class Display { None, X11, Wayland };
Display shown = Display::None;

} // namespace

bool BackendOpen() {
    switch (wayland::Open()) {
    case wayland::Opened::Yes:
        shown = Display::Wayland;
        return true;
    case wayland::Opened::Unusable:
        // A compositor that cannot show the window: its X server (Xwayland) has no more.
        return false;
    case wayland::Opened::NoCompositor:
        break;
    }
    if (x11::Open()) {
        shown = Display::X11;
        return true;
    }
    return false;
}

void BackendClose() {
    if (shown == Display::X11)
        x11::Close();
    else if (shown == Display::Wayland)
        wayland::Close();
    shown = Display::None;
}

void BackendPresent(const uint8_t* framebuffer, const DrawnRows& drawn) {
    if (shown == Display::X11)
        x11::Present(framebuffer, drawn);
    else if (shown == Display::Wayland)
        wayland::Present(framebuffer, drawn);
}

void BackendPump(int timeoutMs) {
    if (shown == Display::X11) {
        x11::Pump(timeoutMs);
    } else if (shown == Display::Wayland) {
        wayland::Pump(timeoutMs);
    } else if (timeoutMs != 0) {
        // No window, so no key can ever come: wait without spinning.
        if (linuxwindow::SignalCame())
            BackendHalt(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 100));
    }
}

void BackendHalt(int code) {
    BackendClose();
    ExitFlushed(code);
}

void BackendConsoleLine(std::string_view line) {
    const std::string text = ConsoleLineUtf8(line, "\n");
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}
