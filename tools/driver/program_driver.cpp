/*
 * Both players start from FreshRun, queue their script and let RunScripted drive ProgramMain until
 * the keys are used up. PlayToScreen then judges how the script went, while HeadlessPicture turns
 * the framebuffer into RGB. All runs share one backend and one global state, so they cannot
 * overlap.
 */
#include "tools/driver/program_driver.h"

#include "app/program_main.h"
#include "app/program_state.h"
#include "assets/resources.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "platform/palette.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace headless {

void FreshRun() {
    headless::Reset();
    state = ProgramState{};
}

bool OpenScreen() {
    if (RegisterBGIdriver(EgaVgaDriver, EgaVgaDriverSize) < 0 ||
        RegisterBGIfont(LittFont, LittFontSize) < 0)
        return false;
    OpenGraphics();
    SelectFont();
    return GraphicsOpen();
}

int PolarPixel(int cx, int cy, double d, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    // Screen rows count downwards, so the sine is subtracted: d 10 at 90 degrees from (100, 100)
    // reads (100, 90).
    return GetPixel(cx + static_cast<int>(std::lround(d * std::cos(a))),
                    cy - static_cast<int>(std::lround(d * std::sin(a))));
}

bool PlayToScreen(const ScriptedScreen& screen, std::string* why) {
    FreshRun();
    headless::ScriptKeys(screen.keys);
    headless::ScriptRandoms(screen.randoms);
    int unscripted = 0;
    if (screen.exactRandoms)
        headless::SetRandomHook([&unscripted](int16_t) -> int16_t {
            ++unscripted;
            return 0;
        });
    const int code = headless::RunScripted(ProgramMain);
    // The hook holds a reference to the local count, so it must be gone before any return.
    headless::SetRandomHook(nullptr);
    if (code != -1) {
        *why = "the program ended with code " + std::to_string(code);
        return false;
    }
    // Leftover randoms fail the run even when exactRandoms is false; only the count of missing
    // ones then stays 0.
    if (unscripted > 0 || headless::RandomsLeft() > 0) {
        *why = "the script did not play out: " + std::to_string(unscripted) +
               " random numbers missing, " + std::to_string(headless::RandomsLeft()) + " left";
        return false;
    }
    return true;
}

std::vector<uint32_t> HeadlessPicture(const std::string& keys, const char* seed) {
    setenv("ODHAD_SEED", seed, 1);
    FreshRun();
    headless::ScriptKeys(keys);
    headless::RunScripted(ProgramMain);
    unsetenv("ODHAD_SEED");
    std::vector<uint32_t> picture;
    picture.reserve(static_cast<std::size_t>(ScreenWidth) * ScreenHeight);
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
        picture.push_back(kPalette[Framebuffer()[i]]);
    return picture;
}

} // namespace headless
