// Renders the program's screens on the headless backend and writes them as PNG files:
//     odhad_screenshots <directory>
// Each screen is reached by playing the real program with scripted keys and random numbers.
#include "app/program_main.h"
#include "app/program_state.h"
#include "platform/headless/headless.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Screen {
    const char* file;
    std::string keys;
    std::vector<int16_t> randoms;
};

bool Render(const std::string& dir, const Screen& screen) {
    headless::Reset();
    state = ProgramState{};
    headless::ScriptKeys(screen.keys);
    headless::ScriptRandoms(screen.randoms);
    try {
        ProgramMain();
    } catch (const headless::ScriptExhausted&) {
        // the program now waits for the next key: this is the screen to keep
    } catch (const headless::ProgramHalted& halted) {
        std::fprintf(stderr, "%s: the program ended with code %d\n", screen.file, halted.code);
        return false;
    }
    std::string path = dir + "/" + screen.file;
    if (!headless::SavePng(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    using namespace keyscript;
    const std::string enter = Enter;
    const std::vector<Screen> screens = {
        {"menu.png", Down, {}},
        // Percent practice, a block bar: roll 1, block bar, target 45%, scale 3, height 60,
        // start 20 px; the pupil grows the bar and confirms.
        {"bar-task.png",
         Down + enter + Right + Right + Right + Right + Right + Right + Up + Up + enter,
         {0, 0, 35, 2, 40, 20}},
        // Decimal practice, pie adjustment: roll 6, target 0,62, radius 110, start 20%.
        {"pie-task.png", enter + Left + Left + Left + Left + Up + Up + enter, {5, 52, 50, 15}},
        // Percent practice, bar estimate: roll 4, target 37%, scale 2, height 80; typed 40.
        {"estimate-task.png", Down + enter + "40" + enter, {3, 28, 1, 60}},
        // Fraction practice, fraction pie: roll 8, fraction 3/8, radius 150; typed 2 over 5.
        {"fraction-task.png", Down + Down + enter + "2" + enter + "5" + enter, {7, 6, 2, 50}},
    };
    bool ok = true;
    for (const Screen& screen : screens)
        ok = Render(argv[1], screen) && ok;
    return ok ? 0 : 1;
}
