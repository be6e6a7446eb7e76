// Room for a desktop's frame and title bar around the window, where its size is not known (yet):
// the window in window mode is made small enough for a frame of this size to fit on the screen.
#pragma once

namespace linuxwindow {

constexpr int kFrameSide = 8;
constexpr int kFrameTop = 40;

} // namespace linuxwindow
