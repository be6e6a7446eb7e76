/*
 * Translates an XKB key press into the key policy's answer, keeping no state of its own.
 * ChooseMasks settles once per mapping which bits mean which modifier, HeldModifiers reads a state
 * through those masks, and PressOf takes the result together with the key's symbol and code.
 */
#include "platform/linux/xkb_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace linuxwindow {

namespace {

// The number row's keys, 1 to 9 and then 0, by their XKB key codes on every PC keyboard.
constexpr uint32_t kRowOne = 10;
constexpr uint32_t kRowZero = 19;

} // namespace

keymap::Key NamedKey(uint32_t keysym, uint32_t keycode) {
    // Tested before the symbol, so the place wins over whatever the layout puts there. Code 10
    // gives 1 % 10 = 1, and code 19 gives 10 % 10 = 0, the zero at the row's right end.
    if (keycode >= kRowOne && keycode <= kRowZero)
        return keymap::RowKey(static_cast<int>((keycode - kRowOne + 1) % 10));
    // The symbols F1 to F12 are consecutive, so the distance from F1 gives the number: F5 lies 4
    // above it and gives 5.
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F12)
        return keymap::FunctionKey(static_cast<int>(keysym - XKB_KEY_F1) + 1);
    switch (keysym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return keymap::Key::Enter;
    case XKB_KEY_Escape:
        return keymap::Key::Esc;
    case XKB_KEY_BackSpace:
        return keymap::Key::Backspace;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: // Tab with Shift
        return keymap::Key::Tab;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up:
        return keymap::Key::Up;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down:
        return keymap::Key::Down;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left:
        return keymap::Key::Left;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right:
        return keymap::Key::Right;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete:
        return keymap::Key::Delete;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
        return keymap::Key::Home;
    case XKB_KEY_End:
    case XKB_KEY_KP_End:
        return keymap::Key::End;
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior:
        return keymap::Key::PageUp;
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next:
        return keymap::Key::PageDown;
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert:
        return keymap::Key::Insert;
    default:
        return keymap::Key::None; // the keypad's 5 without NumLock (KP_Begin) too
    }
}

char32_t Character(uint32_t keysym) {
    return xkb_keysym_to_utf32(keysym);
}

// A mask of 0 keeps the default. Alt loses AltGr's bits last, after the defaults are settled, so
// that a default Alt gives way too: alt 0 with altGr 8 leaves Alt with no bit, and a press with
// that bit counts as AltGr alone.
ModifierMasks ChooseMasks(unsigned alt, unsigned logo, unsigned altGr) {
    // As the layouts that X ships them where the mapping does not say.
    ModifierMasks masks;
    if (alt != 0)
        masks.alt = alt;
    if (logo != 0)
        masks.logo = logo;
    if (altGr != 0)
        masks.altGr = altGr;
    // A mask that means AltGr is not Alt as well (some mappings put both on one modifier).
    masks.alt &= ~masks.altGr;
    return masks;
}

// Bits outside the four masks, such as Shift and Caps Lock, are dropped. State 132 with the
// default masks is 4 + 128: Ctrl and AltGr.
keymap::Modifiers HeldModifiers(unsigned state, const ModifierMasks& masks) {
    keymap::Modifiers modifiers;
    modifiers.ctrl = (state & masks.ctrl) != 0;
    modifiers.alt = (state & masks.alt) != 0;
    modifiers.system = (state & masks.logo) != 0;
    modifiers.altGr = (state & masks.altGr) != 0;
    return modifiers;
}

Press PressOf(uint32_t keysym, uint32_t keycode, const keymap::Modifiers& modifiers, bool repeat) {
    Press press;
    const keymap::Key named = NamedKey(keysym, keycode);
    press.switches = keymap::SwitchesFullScreen(named, modifiers, repeat);
    press.codes = keymap::KeyCodes(named, modifiers, repeat, keymap::Surrounding::LinuxDesktop);
    // Only a press that the policy calls text is looked up as a character; for any other outcome
    // the first answer stands.
    if (press.codes.outcome == keymap::Outcome::Text)
        press.codes =
            keymap::TextCodes(Character(keysym), modifiers, keymap::Surrounding::LinuxDesktop);
    return press;
}

} // namespace linuxwindow
