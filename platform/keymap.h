// The key policy of every backend: which key presses the program reads, as which codes, and
// which stay with the surrounding (the desktop, Windows, the browser). A backend only names its
// native keys in the terms of this header and hands each press, or each typed character, to it.
//
// - The keys without a character (arrows, Delete, Home ..., F1 to F10, F12) give 0 and then their
//   second code; Enter, Esc, Backspace and Tab give their own code.
// - The number row gives the digit printed on the key, by its place on the keyboard, whatever the
//   layout types there (a Czech one "+ěščřžýáíé") and whether Shift is held. With AltGr it types
//   the sign that the layout puts there.
// - A typed character gives its Kamenicky code, or nothing when the code page lacks it.
// - Held keys repeat, except Enter and Esc: each confirms or leaves one level, and a finger
//   resting on them must not score attempts nobody made or leave the program.
// - Ctrl, Alt and the system key make a shortcut, which the program has none of: it stays with the
//   surrounding. AltGr is no shortcut: it types characters on most European layouts.
// - F11 switches full screen in every surrounding, which does it itself.
// - The page leaves to the browser what it has a use for: Tab (moving the focus off the page, the
//   one way out of it for someone without a mouse), F1 to F10 and F12 (help, search, reload, the
//   address bar, caret browsing, the menu, the developer tools), and every shortcut. Everything
//   else has no job on the page (nothing scrolls, nothing else takes the focus), so "any key" on
//   the results is any key there too.
#pragma once

#include <cstdint>
#include <string_view>

namespace keymap {

// The keys the policy knows by name; every other key either types a character or is nobody's.
enum class Key : uint8_t {
    None,
    Enter,
    Esc,
    Backspace,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    // The number row, by place.
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
};

// The number row's key of a digit 0 to 9.
constexpr Key RowKey(int digit) {
    return static_cast<Key>(static_cast<int>(Key::Digit0) + digit);
}

// The function key Fn, n from 1 to 12.
constexpr Key FunctionKey(int n) {
    return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
}

// The modifiers held with a key, as the backend reads them. A system that reports AltGr as Ctrl
// with Alt (Windows, some browsers) reports altGr alone.
struct Modifiers {
    bool ctrl = false;
    bool alt = false;
    bool system = false; // the Windows or Command key
    bool altGr = false;
};

// Where the program runs, which decides what stays with the surrounding.
enum class Surrounding {
    LinuxDesktop,   // the Linux window, on X11 or Wayland
    WindowsDesktop, // odhad.exe
    BrowserPage,    // the page
};

enum class Outcome {
    Codes, // the program reads the codes (there may be none, as for a repeated Enter)
    Text,  // the key types a character, which decides (TextCodes)
    Leave, // the surrounding's: the program never hears of it
};

struct Result {
    Outcome outcome = Outcome::Leave;
    uint8_t count = 0;
    uint8_t codes[2] = {0, 0};
};

// A press of a named key (Key::None: a key that types a character, or nothing).
Result KeyCodes(Key key, Modifiers modifiers, bool repeat, Surrounding where);

// Whether a press switches full screen: F11, not its auto-repeat, and not as a shortcut (AltGr with
// it is Alt, as with every key that types nothing).
bool SwitchesFullScreen(Key key, Modifiers modifiers, bool repeat);

// A typed character (Unicode). Control characters come as named keys and are left here.
Result TextCodes(char32_t character, Modifiers modifiers, Surrounding where);

// The keys' names, as the UI Events standard names them ("Enter", "Escape", "ArrowUp", "F5"; the
// number row by its place, "Digit4"): Key::None for a name of no named key.
Key KeyNamed(std::string_view name);
std::string_view NameOf(Key key);

} // namespace keymap
