// Renders the screens that the browser tests expect on the page's canvas, by playing the same
// program on the headless backend, and writes each as raw RGBA (640x480, 4 bytes a pixel, rows
// from the top: the layout of the canvas's getImageData):
//     odhad_web_reference <directory> <seed>
// The seed is the page's ?seed=N: the same seed gives the same tasks on every platform.
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "tools/driver/program_driver.h"
#include "platform/palette.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Screen {
    const char* name;
    std::string keys;
};

bool Write(const std::string& path) {
    std::vector<unsigned char> rgba;
    rgba.reserve(std::size_t{ScreenWidth} * ScreenHeight * 4);
    const uint8_t* pixels = Framebuffer();
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) {
        const uint32_t rgb = kPalette[pixels[i] & 15];
        rgba.insert(rgba.end(),
                    {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                     static_cast<unsigned char>(rgb), 255});
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(rgba.data(), 1, rgba.size(), f) == rgba.size();
    return std::fclose(f) == 0 && ok;
}

bool Render(const std::string& dir, const Screen& screen) {
    // The program waits for the next key: this screen is the one the page shows meanwhile. Its
    // random numbers come from the seed.
    std::string why;
    if (!headless::PlayToScreen({screen.keys, {}, false}, &why)) {
        std::fprintf(stderr, "%s: %s\n", screen.name, why.c_str());
        return false;
    }
    const std::string path = dir + "/" + screen.name + ".rgba";
    if (!Write(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s <directory> <seed> [<name> <codes, comma-separated>]\n",
                     argv[0]);
        return 2;
    }
    setenv("ODHAD_SEED", argv[2], 1);
    if (argc == 5) {
        // One screen of the test's own: the key codes as decimal numbers, "0,80,13".
        std::string keys;
        for (const char* c = argv[4]; *c != '\0';) {
            char* end = nullptr;
            keys.push_back(static_cast<char>(std::strtol(c, &end, 10)));
            c = *end == ',' ? end + 1 : end;
        }
        return Render(argv[1], {argv[3], keys}) ? 0 : 1;
    }
    using namespace keyscript;
    // Answers any task of these practices: the arrows move a bar or a pie and are lost on a
    // typed answer, the digits are lost on an adjustment. Three attempts, ending on the results
    // of the third, which show the history and the averages; a letter goes on to the next.
    const std::string attempt = Right + Right + Up + "47" + Enter;
    const std::string attempts = attempt + "n" + attempt + "n" + attempt;
    // A percent practice as the page's key pad plays it: a bar or a pie set with the arrows and
    // confirmed, Enter on to the next task, an answer typed with a slip cleared, confirmed.
    const std::string set = Down + Enter + Up + Up + Right + Left + Right;
    const std::string setResults = set + Enter;
    const std::string typedResults = setResults + Enter + "9" + Backspace + "42" + Enter;
    const std::vector<Screen> screens = {
        {"menu", ""},
        {"menu-last", Up},
        {"decimal-task", Enter},
        {"percent-task", Down + Enter},
        {"fraction-task", Down + Down + Enter},
        {"decimal-results", Enter + attempts},
        {"percent-results", Down + Enter + attempts},
        {"percent-touch-set", set},
        {"percent-touch-set-results", setResults},
        {"percent-touch-typed-results", typedResults},
    };
    bool ok = true;
    for (const Screen& screen : screens)
        ok = Render(argv[1], screen) && ok;
    return ok ? 0 : 1;
}
