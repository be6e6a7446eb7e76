// The key policy against the table of key cases that every backend's tests run, and the rules
// the table cannot show.
#include "platform/kamenicky.h"
#include "platform/keymap.h"
#include "tests/key_cases.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using keymap::Key;
using keymap::Outcome;
using keymap::Surrounding;

// Checks how the key policy turns a press into codes for the program or leaves it to the
// surrounding. Press asks KeyCodes about the named key first and goes on to TextCodes with the
// typed character only when the outcome is Text. The table test sends its cases down that path,
// while the other tests call the policy functions directly. Most loops run over this list, so a
// new surrounding is covered only once it is added here.
constexpr Surrounding kEverySurrounding[] = {Surrounding::LinuxDesktop, Surrounding::WindowsDesktop,
                                             Surrounding::BrowserPage};

// The codes the program reads, or none for a key that stays the surrounding's.
struct Read {
    // Kept apart from the codes because a key can be taken and still give none, which an empty
    // list alone would not tell from a key left alone.
    bool taken;
    std::vector<int> codes;
};

// Copies just the first count entries, so a comparison checks the number of codes as well as their
// values.
std::vector<int> CodesOf(const keymap::Result& result) {
    return std::vector<int>(result.codes, result.codes + result.count);
}

// A press as every backend hands it to the policy: the named key of its place (the keypad's
// Enter is Enter), and for any other key the character it types.
Read Press(const key_cases::KeyCase& c, bool repeat, Surrounding where) {
    keymap::Modifiers modifiers;
    modifiers.ctrl = c.Has("ctrl");
    modifiers.alt = c.Has("alt");
    modifiers.altGr = c.Has("altgr");
    modifiers.system = c.Has("logo");
    const Key key = c.place == "NumpadEnter" ? Key::Enter : keymap::KeyNamed(c.place);
    keymap::Result result = keymap::KeyCodes(key, modifiers, repeat, where);
    if (result.outcome == Outcome::Text) {
        // A key that types nothing has no character to decode, so it counts as not taken before
        // DecodeUtf8 is reached.
        if (c.types.empty())
            return {false, {}};
        std::size_t i = 0;
        result = keymap::TextCodes(kam::DecodeUtf8(c.types, i), modifiers, where);
    }
    return {result.outcome == Outcome::Codes, CodesOf(result)};
}

TEST(KeyPolicy, GivesTheCodesOfTheTableInEverySurrounding) {
    const auto cases = key_cases::Read(ODHAD_KEY_CASES);
    // With an empty table the loops below would run no check and the test would still pass.
    ASSERT_FALSE(cases.empty());
    for (const key_cases::KeyCase& c : cases) {
        SCOPED_TRACE(c.Name());
        for (Surrounding where : kEverySurrounding) {
            SCOPED_TRACE(where == Surrounding::BrowserPage    ? "the page"
                         : where == Surrounding::LinuxDesktop ? "the Linux desktop"
                                                              : "Windows");
            // The browser's claim counts only in the page; on both desktops the same case must
            // still give its codes.
            const bool left = where == Surrounding::BrowserPage && c.browserKeeps;
            for (bool repeat : {false, true}) {
                if (repeat && !c.held)
                    continue;
                SCOPED_TRACE(repeat ? "an auto-repeat" : "the press");
                const Read read = Press(c, repeat, where);
                if (left) {
                    EXPECT_FALSE(read.taken) << "the browser keeps it";
                    continue;
                }
                // On the desktops only the codes are compared, so an empty expected list fits a
                // key that was left as well as one taken without codes.
                EXPECT_EQ(read.codes, repeat ? c.repeat : c.press);
                // In the page a key the program takes is kept from the browser even when it
                // gives nothing (a held Enter).
                if (where == Surrounding::BrowserPage) {
                    EXPECT_TRUE(read.taken) << "the page takes it";
                }
            }
        }
    }
}

TEST(KeyPolicy, EveryNamedKeyIsFoundByItsName) {
    // Walks the enumerators by number, so it relies on the named keys lying without gaps from
    // Enter to Digit9. A key added outside that range is not visited.
    for (int k = static_cast<int>(Key::Enter); k <= static_cast<int>(Key::Digit9); ++k) {
        const Key key = static_cast<Key>(k);
        EXPECT_EQ(keymap::KeyNamed(keymap::NameOf(key)), key) << keymap::NameOf(key);
    }
    // Names match exactly, including case: "enter" is not Enter. Character keys such as "KeyS"
    // also give None, which sends them on to be judged by the character they type.
    for (std::string_view name : {"", "Shift", "Dead", "KeyS", "Numpad4", "enter", "F13"})
        EXPECT_EQ(keymap::KeyNamed(name), Key::None) << name;
    EXPECT_EQ(keymap::RowKey(7), Key::Digit7);
    EXPECT_EQ(keymap::FunctionKey(12), Key::F12);
}

TEST(KeyPolicy, F11IsEverySurroundingsOwn) {
    // Leave is expected for the held key too. Whether the press switches full screen is a separate
    // question, answered by SwitchesFullScreen.
    for (Surrounding where : kEverySurrounding)
        for (bool repeat : {false, true})
            EXPECT_EQ(keymap::KeyCodes(Key::F11, {}, repeat, where).outcome, Outcome::Leave);
}

TEST(KeyPolicy, OnlyAPlainPressOfF11SwitchesFullScreen) {
    struct SwitchCase {
        const char* name;
        Key key;
        keymap::Modifiers modifiers;
        bool repeat;
        bool switches;
    };
    // Each further F11 row differs from the first in one thing, the repeat or a single modifier,
    // so a failing row points at the condition that was missed.
    const SwitchCase cases[] = {
        {"F11", Key::F11, {}, false, true},
        {"F11 held", Key::F11, {}, true, false},
        {"Ctrl+F11", Key::F11, {.ctrl = true}, false, false},
        {"Alt+F11", Key::F11, {.alt = true}, false, false},
        {"logo key+F11", Key::F11, {.system = true}, false, false},
        {"AltGr+F11", Key::F11, {.altGr = true}, false, false},
        {"F12", Key::F12, {}, false, false},
        {"F10", Key::F10, {}, false, false},
        {"Enter", Key::Enter, {}, false, false},
    };
    for (const SwitchCase& c : cases)
        EXPECT_EQ(keymap::SwitchesFullScreen(c.key, c.modifiers, c.repeat), c.switches) << c.name;
}

TEST(KeyPolicy, TypedCharactersGiveTheirKamenickyCodeOrNothing) {
    struct TextCase {
        char32_t character;
        keymap::Modifiers modifiers;
        Outcome outcome;
        std::vector<int> codes;
    };
    keymap::Modifiers ctrl;
    ctrl.ctrl = true;
    keymap::Modifiers system;
    system.system = true;
    keymap::Modifiers altGr;
    altGr.altGr = true;
    keymap::Modifiers ctrlAltGr = altGr; // Windows reports AltGr as Ctrl with Alt
    ctrlAltGr.ctrl = ctrlAltGr.alt = true;
    // The ß row holds Ctrl and Alt along with AltGr and still types, while Ctrl alone with "a" is
    // left: AltGr has to be weighed before Ctrl. Rows with no codes differ by outcome, Codes for a
    // character that is swallowed and Leave for one that is not the program's.
    const TextCase cases[] = {
        {U'ž', {}, Outcome::Codes, {0x91}},
        {U'Š', {}, Outcome::Codes, {0x9B}},
        {U'ł', {}, Outcome::Codes, {}}, // the code page lacks it: taken, typing nothing
        {U'€', {}, Outcome::Codes, {}},
        {U'ß', ctrlAltGr, Outcome::Codes, {0xE1}},
        {U'{', altGr, Outcome::Codes, {'{'}},
        {U'r', system, Outcome::Leave, {}},
        {U'a', ctrl, Outcome::Leave, {}},
        // Control characters came as their keys.
        {U'\r', {}, Outcome::Leave, {}},
        {U'\x1b', {}, Outcome::Leave, {}},
        {U'\x7f', {}, Outcome::Leave, {}},
    };
    for (const TextCase& c : cases) {
        // Traces the code point as a number, so control characters stay readable in a failure: ž
        // shows as 382.
        SCOPED_TRACE(static_cast<int>(c.character));
        for (Surrounding where : kEverySurrounding) {
            const keymap::Result result = keymap::TextCodes(c.character, c.modifiers, where);
            EXPECT_EQ(result.outcome, c.outcome);
            EXPECT_EQ(CodesOf(result), c.codes);
        }
    }
}

// With AltGr, Digit2 gives Text, so the character typed decides, whereas Down is left. The last
// check covers the step Press depends on: a key without a name gives Text, never codes of its own.
TEST(KeyPolicy, AltGrTypesOnTheNumberRowButMakesNoNamedKeyOfItsOwn) {
    keymap::Modifiers altGr;
    altGr.altGr = true;
    EXPECT_EQ(keymap::KeyCodes(Key::Digit2, altGr, false, Surrounding::LinuxDesktop).outcome,
              Outcome::Text);
    EXPECT_EQ(keymap::KeyCodes(Key::Down, altGr, false, Surrounding::LinuxDesktop).outcome,
              Outcome::Leave);
    EXPECT_EQ(keymap::KeyCodes(Key::None, {}, false, Surrounding::BrowserPage).outcome,
              Outcome::Text);
}

} // namespace
