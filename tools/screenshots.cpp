// Renders the program's screens on the headless backend and writes them as PNG files:
//     odhad_screenshots <directory>
// (the directory is made if need be), or compares them with the pictures there:
//     odhad_screenshots --check <directory>
// Each screen is reached by playing the real program with scripted keys and random numbers; a
// screen whose script does not play out exactly (a random number left over, or one more asked
// for) is an error, so that the pictures cannot quietly show something else.
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "tools/driver/program_driver.h"
#include "platform/png.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct Screen {
    const char* file;
    std::string keys;
    std::vector<int16_t> randoms;
};

std::string Repeat(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i)
        keys += key;
    return keys;
}

// Writes the screen into dir, or (check) compares it with the picture of its name there.
bool Render(const std::string& dir, const Screen& screen, bool check) {
    // The program waits for the next key at the end of the script: that is the screen to keep.
    std::string why;
    if (!headless::PlayToScreen({screen.keys, screen.randoms}, &why)) {
        std::fprintf(stderr, "%s: %s\n", screen.file, why.c_str());
        return false;
    }
    std::string path = dir + "/" + screen.file;
    if (check) {
        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8_t> kept((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
        if (kept != EncodePng(Framebuffer(), ScreenWidth, ScreenHeight)) {
            std::fprintf(stderr,
                         "%s is not the screen the program draws now (make the pictures again)\n",
                         path.c_str());
            return false;
        }
        std::printf("%s: the same\n", path.c_str());
        return true;
    }
    if (!headless::SavePng(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] <directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[argc - 1];
    std::error_code error;
    if (!check)
        std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "cannot make %s: %s\n", dir.c_str(), error.message().c_str());
        return 1;
    }
    using namespace keyscript;
    const std::string enter = Enter;
    const std::string next = " "; // any key on the results goes on to the next task
    // The menu items, from the first one down.
    const std::string decimal = enter;
    const std::string percent = Down + enter;
    const std::string fractions = Down + Down + enter;

    // The random numbers each task asks for, in order (see exercises/): the task roll first
    // (Random(9), or Random(11) in fraction practice), then the task's own.
    const std::vector<Screen> screens = {
        {"menu.png", Down, {}},
        // Percentages, setting a block bar: roll 1, block bar, target 45 %, scale 3, height 60,
        // start 20 px; the pupil grows the bar and confirms. The red mark shows 45 %.
        {"bar-adjust.png", percent + Repeat(Right, 6) + Up + Up + enter, {0, 0, 35, 2, 40, 20}},
        // Decimal numbers, four tasks in a row, to fill the column of deviations:
        // - bar estimate: roll 4, target 0,37, scale 1, height 70; typed 4, that is 0,40;
        // - pie estimate: roll 8, target 0,80, radius 140; typed 75;
        // - thin bar: roll 1, thin, target 0,64, block scale and height drawn and dropped, thin
        //   scale 3, start 10 px; ten fast steps and one small one, 191 px of 192;
        // - pie: roll 6, target 0,62, radius 110, start 20 %; four fast steps, two small ones.
        {"pie-adjust.png",
         decimal + "4" + enter + next + "75" + enter + next + Repeat(Right, 10) + Up + enter +
             next + Repeat(Left, 4) + Up + Up + enter,
         {3, 28, 0, 50, 7, 71, 40, 0, 1, 54, 0, 30, 1, 10, 5, 52, 50, 15}},
        // Percentages, bar estimate: roll 4, target 37 %, scale 2, height 80; typed 40.
        {"bar-estimate.png", percent + "40" + enter, {3, 28, 1, 60}},
        // Decimal numbers, pie estimate: roll 9, target 0,33, radius 160; a single digit typed,
        // 3, is tenths: 0,30.
        {"pie-estimate.png", decimal + "3" + enter, {8, 24, 60}},
        // Fractions, setting a thin bar: roll 1, thin, target drawn and dropped, denominator 4,
        // numerator 3, block scale and height drawn and dropped, thin scale 2, start 30 px;
        // ten fast steps to 150 px and two small ones back.
        {"fraction-adjust.png",
         fractions + Repeat(Right, 10) + Down + Down + enter,
         {0, 1, 50, 2, 2, 0, 10, 0, 30}},
        // Fractions, fraction pie: roll 8, denominator 8, numerator 3, radius 150; typed 2/5.
        {"fraction-pie.png", fractions + "2" + enter + "5" + enter, {7, 6, 2, 50}},
        // Fractions, fraction bar: roll 10, denominator 5, numerator 2, scale 3, height 50;
        // typed 1/3.
        {"fraction-bar.png", fractions + "1" + enter + "3" + enter, {9, 3, 1, 2, 30}},
    };
    bool ok = true;
    std::set<std::string> names;
    for (const Screen& screen : screens) {
        ok = Render(dir, screen, check) && ok;
        names.insert(screen.file);
    }
    // Nor may the folder keep a picture of a screen that is no longer made.
    if (check)
        for (const auto& entry : std::filesystem::directory_iterator(dir, error))
            if (entry.path().extension() == ".png" && !names.contains(entry.path().filename())) {
                std::fprintf(stderr, "%s is no screen of the program\n", entry.path().c_str());
                ok = false;
            }
    if (error) {
        std::fprintf(stderr, "cannot read %s: %s\n", dir.c_str(), error.message().c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
