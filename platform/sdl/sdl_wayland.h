// The Linux window on a Wayland compositor, through SDL2, until it has one of its own: what the
// Linux window's front (platform/linux) asks of it.
#pragma once

#include "platform/backend.h"

#include <cstdint>

namespace sdl_wayland {

// False without a reachable compositor (or the video driver that SDL_VIDEODRIVER names).
bool Open();
void Close();
void Present(const uint8_t* framebuffer, const DrawnRows& drawn);
void Pump(int timeoutMs);

} // namespace sdl_wayland
