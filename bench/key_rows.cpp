// The picture rows that each key changes, from the program played on the headless backend, for
// the minimal clients that the window and the page are measured against: they send the same
// rows of the same picture, and nothing else.
//     odhad_key_rows <file> <seed> <key>...
// Keys: Down, Up, Left, Right, Return, Escape or one character. The file:
//     "odhad-key-rows <number of keys>\n"
//     the first frame: 640x480 colour numbers, row by row
//     for each key: the number of rows it changed (2 bytes, little-endian), and for each of them
//     its number (2 bytes) and its 640 colour numbers
#include "app/program_main.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "tools/driver/program_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Codes(const std::string& key) {
    using namespace keyscript;
    if (key == "Down")
        return Down;
    if (key == "Up")
        return Up;
    if (key == "Left")
        return Left;
    if (key == "Right")
        return Right;
    if (key == "Return")
        return Enter;
    if (key == "Escape")
        return Esc;
    return key.size() == 1 ? key : std::string();
}

void Put16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 255));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <file> <seed> <key>...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> keys;
    for (int i = 3; i < argc; ++i) {
        if (Codes(argv[i]).empty()) {
            std::fprintf(stderr, "%s: unknown key %s\n", argv[0], argv[i]);
            return 2;
        }
        keys.emplace_back(argv[i]);
    }
    setenv("ODHAD_SEED", argv[2], 1);
    headless::FreshRun();
    constexpr std::size_t kFrame = static_cast<std::size_t>(ScreenWidth) * ScreenHeight;
    std::vector<uint8_t> shown;
    std::vector<uint8_t> out;
    std::size_t next = 0;
    // At every wait for a key the screen is what the last key made of it.
    headless::SetKeySource([&]() -> std::string {
        const uint8_t* now = Framebuffer();
        if (shown.empty()) {
            shown.assign(now, now + kFrame);
            out.insert(out.end(), now, now + kFrame);
        } else {
            std::vector<int> changed;
            for (int y = 0; y < ScreenHeight; ++y)
                if (std::memcmp(&shown[y * ScreenWidth], now + y * ScreenWidth, ScreenWidth) != 0)
                    changed.push_back(y);
            Put16(out, static_cast<int>(changed.size()));
            for (int y : changed) {
                Put16(out, y);
                out.insert(out.end(), now + y * ScreenWidth, now + (y + 1) * ScreenWidth);
                std::memcpy(&shown[y * ScreenWidth], now + y * ScreenWidth, ScreenWidth);
            }
        }
        return next < keys.size() ? Codes(keys[next++]) : std::string();
    });
    headless::RunScripted(ProgramMain);
    headless::SetKeySource(nullptr);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(file, "odhad-key-rows %zu\n", keys.size());
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
