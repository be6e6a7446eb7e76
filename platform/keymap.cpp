/*
 * Translates key presses and typed characters into the byte codes that the keyboard service hands
 * out. One constant table drives the key side, giving each key its name, code, repeat rule and
 * whether a browser page takes it. A press goes through KeyCodes first; when that answers Text,
 * the character the press produces is the business of TextCodes, which converts it to the
 * Kamenicky code page. Nothing here keeps state between calls, so modifiers and repeat must come
 * in with each one.
 */
#include "platform/keymap.h"

#include "platform/kamenicky.h"
#include "platform/keyboard.h"

#include <array>

namespace keymap {

namespace {

struct Named {
    Key key;
    std::string_view name;
    bool extended; // 0 and then the code
    uint8_t code;
    bool once;   // its auto-repeat counts not
    bool inPage; // the page takes it; else the browser keeps it
};

// Holds for F1 to F10, whose codes are consecutive: Fn(10) is 59 + 10 - 1 = 68. F12 has its own
// constant because the formula would give 70.
constexpr uint8_t Fn(int n) {
    return static_cast<uint8_t>(keys::F1 + n - 1);
}

// F11 is in no surrounding the program's: each switches full screen with it itself. Its code is
// never given.
constexpr std::array<Named, 37> kNamed{{
    {Key::Enter, "Enter", false, keys::Enter, true, true},
    {Key::Esc, "Escape", false, keys::Esc, true, true},
    {Key::Backspace, "Backspace", false, keys::Backspace, false, true},
    {Key::Tab, "Tab", false, keys::Tab, false, false},
    {Key::Up, "ArrowUp", true, keys::Up, false, true},
    {Key::Down, "ArrowDown", true, keys::Down, false, true},
    {Key::Left, "ArrowLeft", true, keys::Left, false, true},
    {Key::Right, "ArrowRight", true, keys::Right, false, true},
    {Key::Delete, "Delete", true, keys::Delete, false, true},
    {Key::Home, "Home", true, keys::Home, false, true},
    {Key::End, "End", true, keys::End, false, true},
    {Key::PageUp, "PageUp", true, keys::PageUp, false, true},
    {Key::PageDown, "PageDown", true, keys::PageDown, false, true},
    {Key::Insert, "Insert", true, keys::Insert, false, true},
    {Key::F1, "F1", true, Fn(1), false, false},
    {Key::F2, "F2", true, Fn(2), false, false},
    {Key::F3, "F3", true, Fn(3), false, false},
    {Key::F4, "F4", true, Fn(4), false, false},
    {Key::F5, "F5", true, Fn(5), false, false},
    {Key::F6, "F6", true, Fn(6), false, false},
    {Key::F7, "F7", true, Fn(7), false, false},
    {Key::F8, "F8", true, Fn(8), false, false},
    {Key::F9, "F9", true, Fn(9), false, false},
    {Key::F10, "F10", true, Fn(10), false, false},
    {Key::F11, "F11", false, 0, true, false},
    {Key::F12, "F12", true, keys::F12, false, false},
    {Key::Digit0, "Digit0", false, '0', false, true},
    {Key::Digit1, "Digit1", false, '1', false, true},
    {Key::Digit2, "Digit2", false, '2', false, true},
    {Key::Digit3, "Digit3", false, '3', false, true},
    {Key::Digit4, "Digit4", false, '4', false, true},
    {Key::Digit5, "Digit5", false, '5', false, true},
    {Key::Digit6, "Digit6", false, '6', false, true},
    {Key::Digit7, "Digit7", false, '7', false, true},
    {Key::Digit8, "Digit8", false, '8', false, true},
    {Key::Digit9, "Digit9", false, '9', false, true},
    {Key::None, "", false, 0, false, false},
}};

const Named& Find(Key key) {
    for (const Named& named : kNamed)
        if (named.key == key)
            return named;
    // The Key::None entry must stay last in the table, since it is the answer for a key that has
    // no entry.
    return kNamed.back();
}

// AltGr overrides the others because some systems report it as Ctrl+Alt; without that, characters
// typed with it would be taken for shortcuts.
bool Shortcut(Modifiers m) {
    return (m.ctrl || m.alt || m.system) && !m.altGr;
}

// Needs Digit0 to Digit9 to stay consecutive and ascending in the Key enumeration.
bool IsRowKey(Key key) {
    return key >= Key::Digit0 && key <= Key::Digit9;
}

} // namespace

Result KeyCodes(Key key, Modifiers modifiers, bool repeat, Surrounding where) {
    Result result;
    const Named& named = Find(key);
    // This test comes before the modifier test so that AltGr with a digit key can still type the
    // layout's character. Without AltGr the digit key gives its digit, whatever the layout has
    // there.
    if (named.key == Key::None || (IsRowKey(key) && modifiers.altGr)) {
        result.outcome = Outcome::Text;
        return result;
    }
    // AltGr with a key that types nothing is Alt, as it is on layouts without AltGr.
    if (key == Key::F11 || modifiers.ctrl || modifiers.alt || modifiers.system || modifiers.altGr ||
        (where == Surrounding::BrowserPage && !named.inPage))
        return result;
    result.outcome = Outcome::Codes;
    // A held Enter or Esc still has the outcome Codes, but with none in it: the repeat is taken
    // and types nothing.
    if (repeat && named.once)
        return result;
    // Up gives 0, 72 and Enter gives just 13. The 0 must come first, as readers take the code
    // after it as the second half.
    if (named.extended)
        result.codes[result.count++] = keys::Extended;
    result.codes[result.count++] = named.code;
    return result;
}

bool SwitchesFullScreen(Key key, Modifiers modifiers, bool repeat) {
    return key == Key::F11 && !repeat && !modifiers.ctrl && !modifiers.alt && !modifiers.system &&
           !modifiers.altGr;
}

Result TextCodes(char32_t character, Modifiers modifiers, Surrounding) {
    Result result;
    // Control characters and 127 are refused here; Enter, Esc, Backspace and Tab get their codes
    // from the table instead.
    if (Shortcut(modifiers) || character < 32 || character == 127)
        return result;
    result.outcome = Outcome::Codes;
    const int code = kam::FromUnicode(character);
    // U+0159 is entry 41 of the upper half and gives 169. A character without a code yields -1, so
    // the outcome is Codes with nothing to type.
    if (code > 0 && code < 256)
        result.codes[result.count++] = static_cast<uint8_t>(code);
    return result;
}

Key KeyNamed(std::string_view name) {
    if (name.empty())
        return Key::None;
    for (const Named& named : kNamed)
        if (named.name == name)
            return named.key;
    return Key::None;
}

std::string_view NameOf(Key key) {
    return Find(key).name;
}

} // namespace keymap
