// The window's names on either display: its class on X11 and app id on Wayland, which the desktop
// entry names as its StartupWMClass, and its title.
#pragma once

namespace linuxwindow {

constexpr const char* kWindowClass = "odhad";
constexpr const char* kWindowTitle = "Odhad";

} // namespace linuxwindow
