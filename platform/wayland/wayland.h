// The Linux window on a Wayland compositor, of our own on libwayland-client: what the Linux
// window's front (platform/linux) asks of it. Full screen at start, F11 to a window and back,
// the picture at the largest whole-number scale in device pixels centred on black, keys through
// the compositor's keymap (xkbcommon), the picture in shared-memory buffers (wl_shm).
#pragma once

#include "platform/backend.h"

#include <cstdint>

namespace wayland {

enum class Opened {
    Yes,
    NoCompositor, // no Wayland connection could be made: another display may serve
    Unusable,     // a compositor without what the window needs (a keyboard, shared memory)
};

// Connects to the compositor (WAYLAND_DISPLAY, WAYLAND_SOCKET) and shows the window, full screen.
Opened Open();
void Close();
void Present(const uint8_t* framebuffer, const DrawnRows& drawn);
void Pump(int timeoutMs);
// True when the connection is gone: then there is nothing to close.
bool Gone();

} // namespace wayland
