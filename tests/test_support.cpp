/*
 * Feeds scripted keys and random numbers to the program and reads the resulting screen back pixel
 * by pixel. The fixture starts a fresh run before a test, then fills both script queues before it
 * calls the program or a single routine, since that code draws from them while it runs. The free
 * functions scan a rectangle row by row with both corners included, so a test can compare counts,
 * text, pixel lists or bounds.
 */
#include "tests/test_support.h"

#include "app/program_main.h"
#include "assets/resources.h"
#include "platform/kamenicky.h"

namespace testing_support {

void ProgramTest::SetUp() {
    FreshRun();
}

void ProgramTest::OpenScreen() {
    ASSERT_TRUE(headless::OpenScreen());
}

int ProgramTest::RunProgram(const std::string& keys, const std::vector<int16_t>& randoms) {
    headless::ScriptKeys(keys);
    headless::ScriptRandoms(randoms);
    return headless::RunScripted(ProgramMain);
}

bool ProgramTest::RunTask(void (*task)(), const std::vector<int16_t>& randoms,
                          const std::string& keys) {
    headless::ScriptRandoms(randoms);
    headless::ScriptKeys(keys);
    try {
        task();
        return true;
    } catch (const headless::ScriptExhausted&) {
        // Only the end of the script is an expected way out; another exception passes through and
        // fails the test.
        return false;
    }
}

int CountColor(int x1, int y1, int x2, int y2, int c) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            n += GetPixel(x, y) == c;
    return n;
}

bool AllColor(int x1, int y1, int x2, int y2, int c) {
    return CountColor(x1, y1, x2, y2, c) == (x2 - x1 + 1) * (y2 - y1 + 1);
}

std::string Picture(int x1, int y1, int x2, int y2, int c) {
    std::string text;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x)
            text.push_back(GetPixel(x, y) == c ? '#' : '.');
        text.push_back('\n');
    }
    return text;
}

std::vector<std::pair<int, int>> PixelsOf(int x1, int y1, int x2, int y2, int c) {
    std::vector<std::pair<int, int>> pixels;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (GetPixel(x, y) == c)
                pixels.emplace_back(x, y);
    return pixels;
}

Box BoundsOf(int x1, int y1, int x2, int y2, int c) {
    Box box{-1, -1, -1, -1};
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (GetPixel(x, y) == c) {
                // Rows come in ascending order, so the first hit fixes y1 and the latest one y2,
                // while x needs a real minimum and maximum.
                if (box.x1 < 0 || x < box.x1)
                    box.x1 = x;
                if (box.x2 < x)
                    box.x2 = x;
                if (box.y1 < 0)
                    box.y1 = y;
                box.y2 = y;
            }
    return box;
}

std::string K(const std::string& utf8) {
    return kam::FromUtf8(utf8);
}

} // namespace testing_support
