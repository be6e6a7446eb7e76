// Web backend: the picture on the page's canvas, keys from its keydown events. The program's key
// loops run as written: a wait unwinds to the browser (Asyncify) and resumes when a key comes or
// the page changes, with no timer in between, so a page whose program waits costs nothing.
#include "platform/backend.h"
#include "platform/graph.h"
#include "platform/kamenicky.h"
#include "platform/palette.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// The browser side, in backend_web.js.
extern "C" {
int odhad_web_open(int width, int height, const uint32_t* palette, const char32_t* upperHalf);
void odhad_web_close();
void odhad_web_present(const uint8_t* framebuffer);
int odhad_web_next_key();
void odhad_web_wait(int timeoutMs);
void odhad_web_console_line(const char* text, int length);
}

namespace {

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

} // namespace

bool BackendOpen() {
    return odhad_web_open(ScreenWidth, ScreenHeight, kPalette, kam::kUpperHalf) != 0;
}

void BackendClose() {
    odhad_web_close();
}

void BackendPresent(const uint8_t* framebuffer) {
    odhad_web_present(framebuffer);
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
    std::fflush(stdout);
    std::exit(code); // the page learns of it and says that the program has ended
}

void BackendConsoleLine(std::string_view line) {
    std::string text = kam::ToUtf8(line);
    odhad_web_console_line(text.data(), static_cast<int>(text.size()));
}
