// The Linux window on X11, of our own on the X library: what the Linux window's front
// (platform/linux) asks of it. Full screen at start, F11 to a window and back, the picture at the
// largest whole-number scale centred on black, keys through XKB, the picture sent with MIT-SHM.
#pragma once

#include "platform/backend.h"

#include <cstdint>

struct _XDisplay; // the X library's Display

namespace x11 {

// Connects to the display (DISPLAY) and shows the window, full screen. False without a display.
bool Open();
void Close();
void Present(const uint8_t* framebuffer, const DrawnRows& drawn);
void Pump(int timeoutMs);
// True when the window or the connection is gone: then there is nothing to close.
bool Gone();

// For the tests of which X errors pass: the connection and the window.
::_XDisplay* Connection();
unsigned long OwnWindow();

} // namespace x11
