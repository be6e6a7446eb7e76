// The keys of the Linux window, on X11 and on Wayland alike: both name a key press by its XKB key
// code (the kernel's key number + 8) and by the key symbol that the current layout gives it, with
// the modifiers and NumLock held now. Only the mapping to the key policy's terms is here; the
// policy itself is platform/keymap.
#pragma once

#include "platform/keymap.h"

#include <cstdint>

namespace linuxwindow {

// The named key of a press: the number row by its place, whatever the layout types there; the
// other named keys by their symbol, so that the keypad moves without NumLock and types digits
// with it, and a key that a change of the mapping made F11 switches. Key::None for a key that
// types a character, or nothing.
keymap::Key NamedKey(uint32_t keysym, uint32_t keycode);

// The character a key symbol types, 0 for none (a modifier, a dead key, a function key).
char32_t Character(uint32_t keysym);

} // namespace linuxwindow
