// Web backend: the picture on the page's canvas, keys from its keydown events. The program's key
// loops run as written: a wait unwinds to the browser (Asyncify) and resumes when a key comes or
// the page changes, with no timer in between, so a page whose program waits costs nothing.
#include "platform/backend.h"
#include "platform/changed_rows.h"
#include "platform/console.h"
#include "platform/graph.h"
#include "platform/kamenicky.h"
#include "platform/keymap.h"
#include "platform/palette.h"

#include <cstring>
#include <string>
#include <string_view>

#include <emscripten.h>

// The browser side, in backend_web.js.
extern "C" {
int odhad_web_open(int width, int height, const uint32_t* picture);
void odhad_web_close();
void odhad_web_present(const int* runs, int count);
int odhad_web_next_key();
void odhad_web_wait(int timeoutMs);
void odhad_web_console_line(const char* text, int length);
}

namespace {

// The picture as the canvas takes it (RGBA bytes in memory, 0xAABBGGRR as a word on the page's
// little-endian machines), converted here, and the frame it shows.
uint32_t picture[ScreenWidth * ScreenHeight];
uint8_t shown[ScreenWidth * ScreenHeight];
uint32_t colours[16];
// Runs of changed rows for the page to put: a first and a last row each.
int runs[ScreenHeight][2];

// Moves the codes typed so far into the keyboard buffer, as many as it holds; the rest wait in
// the page's queue for the next pump.
bool TakeKeys() {
    bool any = false;
    while (KeyboardRoom() > 0) {
        int code = odhad_web_next_key();
        if (code < 0)
            break;
        KeyboardPush(static_cast<uint8_t>(code));
        any = true;
    }
    return any;
}

// The page's key values and key places are those of the UI Events standard, by which the key
// policy names its keys: the number row by its place ("Digit4"), the other keys by their value
// ("Enter", "ArrowUp"; on the keypad without NumLock "ArrowLeft" too).
keymap::Key NativeKey(std::string_view key, std::string_view place) {
    const keymap::Key row = keymap::KeyNamed(place);
    if (row >= keymap::Key::Digit0 && row <= keymap::Key::Digit9)
        return row;
    return keymap::KeyNamed(key);
}

// The one character a key value stands for, or 0 when it names a key ("Shift", "Dead").
char32_t Character(std::string_view key) {
    std::size_t i = 0;
    const char32_t c = key.empty() ? 0 : kam::DecodeUtf8(key, i);
    return i == key.size() ? c : 0;
}

// The modifiers of a keydown event. AltGr, which some systems report as Ctrl with Alt, comes as
// altGr alone.
keymap::Modifiers PageModifiers(int ctrl, int alt, int system, int altGr) {
    keymap::Modifiers modifiers;
    modifiers.altGr = altGr != 0;
    modifiers.ctrl = ctrl != 0 && !modifiers.altGr;
    modifiers.alt = alt != 0 && !modifiers.altGr;
    modifiers.system = system != 0;
    return modifiers;
}

} // namespace

// For the page's keydown events and its key pad: the codes a key press gives, as the count and
// then each code in a byte of its own above it; -1 when the key stays the browser's.
extern "C" EMSCRIPTEN_KEEPALIVE int odhad_web_key_codes(const char* key, const char* place,
                                                        int ctrl, int alt, int system, int altGr,
                                                        int repeat) {
    const keymap::Modifiers modifiers = PageModifiers(ctrl, alt, system, altGr);
    const std::string_view value(key);
    keymap::Result result = keymap::KeyCodes(NativeKey(value, place), modifiers, repeat != 0,
                                             keymap::Surrounding::BrowserPage);
    if (result.outcome == keymap::Outcome::Text) {
        const char32_t c = Character(value);
        if (c == 0)
            return -1;
        result = keymap::TextCodes(c, modifiers, keymap::Surrounding::BrowserPage);
    }
    if (result.outcome != keymap::Outcome::Codes)
        return -1;
    int packed = result.count;
    for (int i = 0; i < result.count; ++i)
        packed |= result.codes[i] << (8 * (i + 1));
    return packed;
}

// For the page's keydown events: 1 when the press switches full screen, 0 when it is the
// auto-repeat of such a press (the page keeps it, or the browser would switch its own full screen
// with it), -1 for any other press (another key, F11 as a shortcut or with AltGr), which stays the
// browser's.
extern "C" EMSCRIPTEN_KEEPALIVE int odhad_web_full_screen_key(const char* key, int ctrl, int alt,
                                                              int system, int altGr, int repeat) {
    const keymap::Key named = keymap::KeyNamed(key);
    const keymap::Modifiers modifiers = PageModifiers(ctrl, alt, system, altGr);
    if (keymap::SwitchesFullScreen(named, modifiers, repeat != 0))
        return 1;
    return keymap::SwitchesFullScreen(named, modifiers, false) ? 0 : -1;
}

bool BackendOpen() {
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = kPalette[i];
        colours[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
    }
    // Nothing shown yet: every row of the first frame differs.
    std::memset(shown, 0xFF, sizeof shown);
    return odhad_web_open(ScreenWidth, ScreenHeight, picture) != 0;
}

void BackendClose() {
    odhad_web_close();
}

void BackendPresent(const uint8_t* framebuffer, const DrawnRows& drawn) {
    // The drawn rows that changed, converted; rows a few apart go in one run, as a put costs more
    // than a few unchanged rows.
    ChangedRows changed;
    TakeChangedRows(shown, framebuffer, drawn, changed);
    int count = 0;
    for (int y = changed.first; y <= changed.last; ++y) {
        if (!changed.row[y])
            continue;
        const uint8_t* now = shown + y * ScreenWidth;
        uint32_t* out = picture + y * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x)
            out[x] = colours[now[x] & 15];
        if (count > 0 && y - runs[count - 1][1] <= 8) {
            runs[count - 1][1] = y;
        } else {
            runs[count][0] = runs[count][1] = y;
            ++count;
        }
    }
    if (count > 0)
        odhad_web_present(&runs[0][0], count);
}

void BackendPump(int timeoutMs) {
    if (TakeKeys() || timeoutMs == 0)
        return;
    // Like the window's event wait, it ends on whatever the page reports, key or not; the key
    // loops then simply poll again.
    odhad_web_wait(timeoutMs);
    TakeKeys();
}

void BackendHalt(int code) {
    // The page stays open: it learns of the exit and says that the program has ended.
    ExitFlushed(code);
}

void BackendConsoleLine(std::string_view line) {
    const std::string text = ConsoleLineUtf8(line, ""); // console.log makes the line
    odhad_web_console_line(text.data(), static_cast<int>(text.size()));
}
