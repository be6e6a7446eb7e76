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

// The modifier masks of a keyboard mapping (X's real modifiers: Control 4, Mod1 8 ... Mod5 128,
// the same bits in xkbcommon's keymaps): which hold Alt, the logo key and AltGr.
struct ModifierMasks {
    unsigned ctrl = 4;
    unsigned alt = 8;
    unsigned logo = 64;
    unsigned altGr = 128;
};

// The masks from those that the mapping's Alt, logo and AltGr keys set (0 where it has none).
ModifierMasks ChooseMasks(unsigned alt, unsigned logo, unsigned altGr);

// The modifiers that a state of the real modifiers holds.
keymap::Modifiers HeldModifiers(unsigned state, const ModifierMasks& masks);

// What a key press gives by the key policy: its codes, and whether it switches full screen.
struct Press {
    keymap::Result codes;
    bool switches = false;
};
Press PressOf(uint32_t keysym, uint32_t keycode, const keymap::Modifiers& modifiers, bool repeat);

} // namespace linuxwindow
