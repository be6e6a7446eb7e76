// Shared fixture for the program's tests on the headless backend.
#pragma once

#include "app/program_state.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "tools/driver/program_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using namespace keyscript;
using headless::FreshRun;
using headless::HeadlessPicture;
using headless::PlayToScreen;
using headless::PolarPixel;
using headless::ScriptedScreen;

// Every test starts from a fresh state: no graphics, no keys, no scripted randoms.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override;

    // Registers the driver and font, opens the graphics and selects the font, as start-up does.
    void OpenScreen();

    // Runs the whole program with the scripted keys and randoms. Returns the exit code, or -1
    // when the script ran out while the program waited for a key.
    int RunProgram(const std::string& keys, const std::vector<int16_t>& randoms = {});

    // Runs one routine with the scripted randoms and keys. False when the script ran out while
    // it waited for a key.
    bool RunTask(void (*task)(), const std::vector<int16_t>& randoms, const std::string& keys);
};

// Colour at (x, y).
inline int At(int x, int y) {
    return GetPixel(x, y);
}

// Number of pixels of colour c in the rectangle (both corners included).
int CountColor(int x1, int y1, int x2, int y2, int c);

// True when every pixel of the rectangle has colour c.
bool AllColor(int x1, int y1, int x2, int y2, int c);

// The rectangle as text, one line per row, '#' for colour c and '.' for anything else.
std::string Picture(int x1, int y1, int x2, int y2, int c);

// The pixels of colour c in the rectangle as a set of (x, y) pairs.
std::vector<std::pair<int, int>> PixelsOf(int x1, int y1, int x2, int y2, int c);

// Bounding box of the pixels of colour c inside the rectangle; {-1,-1,-1,-1} when none.
struct Box {
    int x1, y1, x2, y2;
    bool operator==(const Box&) const = default;
};
Box BoundsOf(int x1, int y1, int x2, int y2, int c);

// s repeated n times.
inline std::string Times(const std::string& s, int n) {
    std::string all;
    for (int i = 0; i < n; ++i)
        all += s;
    return all;
}

// A Kamenicky text from UTF-8.
std::string K(const std::string& utf8);

} // namespace testing_support
