// The bar adjustment task.
#include "exercises/bar_adjust_task.h"
#include "tests/test_support.h"

#include <string>
#include <vector>

namespace {

using namespace testing_support;

class BarAdjustTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        OpenScreen();
        state.mode = Percent;
    }

    // Runs the task to its end; false when the script ran out first.
    bool Run(const std::vector<int16_t>& randoms, const std::string& keys) {
        return RunTask(BarAdjustTask, randoms, keys);
    }
};

// Green columns originX+1 .. originX+greenEnd on every inside row, grey to the inside's end,
// the outline black and whole.
void ExpectBar(int greenEnd) {
    const int x0 = state.originX;
    const int y0 = state.originY;
    const int len = state.barLength;
    const int h = state.barHeight;
    EXPECT_TRUE(AllColor(x0, y0, x0 + len, y0, 0)) << "top edge";
    EXPECT_TRUE(AllColor(x0, y0 + h, x0 + len, y0 + h, 0)) << "bottom edge";
    EXPECT_TRUE(AllColor(x0, y0, x0, y0 + h, 0)) << "left edge";
    EXPECT_TRUE(AllColor(x0 + len, y0, x0 + len, y0 + h, 0)) << "right edge";
    if (greenEnd > 0) {
        EXPECT_TRUE(AllColor(x0 + 1, y0 + 1, x0 + greenEnd, y0 + h - 1, 10)) << greenEnd;
    }
    if (greenEnd < len - 1) {
        EXPECT_TRUE(AllColor(x0 + greenEnd + 1, y0 + 1, x0 + len - 1, y0 + h - 1, 7)) << greenEnd;
    }
}

struct KeyCase {
    const char* name;
    std::vector<int16_t> randoms; // shape, target, scale, height, [thin scale,] start
    std::string keys;
    int answer;
    int greenEnd; // the last green column, counted from originX
};

// Test names say the case, not the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class BarAdjustKeysTest : public BarAdjustTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BarAdjustKeysTest, KeysSetTheFillWithinItsLimits) {
    const KeyCase& c = GetParam();
    ASSERT_TRUE(Run(c.randoms, c.keys + Esc));
    EXPECT_EQ(state.answer, c.answer);
    ExpectBar(c.greenEnd);
    EXPECT_TRUE(state.leaveExercise);
    EXPECT_EQ(state.attempts, 0); // ESC scores nothing
}

// Block bars: randoms {0, target-10, scale-1, height-20, start}; thin: {1, t, s, h, scale-2,
// start}.
INSTANTIATE_TEST_SUITE_P(
    Scripts, BarAdjustKeysTest,
    ::testing::Values(
        KeyCase{"StartsAtItsStartingFill", {0, 35, 0, 30, 20}, "", 20, 20},
        KeyCase{"StartOfZeroPaintsNoGreen", {0, 35, 0, 30, 0}, "", 0, 0},
        KeyCase{"FirstUpFromZeroPaintsOneColumn", {0, 35, 0, 30, 0}, Up, 1, 1},
        KeyCase{"FirstDownFromZeroStopsAtOneButPaintsNoGreen", {0, 35, 0, 30, 0}, Down, 1, 0},
        KeyCase{"FirstLeftFromZeroStopsAtOneButPaintsNoGreen", {0, 35, 0, 30, 0}, Left, 1, 0},
        KeyCase{"DownThenUpFromZero", {0, 35, 0, 30, 0}, Down + Up, 2, 2},
        KeyCase{"LeftNearTheStartLeavesOneColumn", {0, 35, 0, 30, 3}, Left, 1, 1},
        KeyCase{"RightStopsBeforeTheOutline", {0, 35, 0, 30, 49}, Times(Right, 9), 99, 99},
        KeyCase{"UpAtTheEndRepaintsTheFullFill", {0, 35, 0, 30, 49}, std::string(51, 'H'), 99, 99},
        KeyCase{"FastStepAtScaleOne", {0, 35, 0, 30, 10}, Right, 16, 16},
        KeyCase{"FastStepAtScaleThree", {0, 35, 2, 30, 10}, Right + Right, 46, 46},
        KeyCase{"ShrinkAfterGrow", {0, 35, 2, 30, 10}, Right + Right + Left + Down, 27, 27},
        KeyCase{"ThinBarFastStepAtScaleFive", {1, 35, 0, 0, 3, 10}, Right + Right + Left, 40, 40},
        KeyCase{"ThinBarRightEnd", {1, 35, 0, 0, 0, 40}, std::string(30, 'M'), 199, 199},
        KeyCase{"CapitalLettersActAsArrows", {0, 35, 1, 30, 20}, "MMHKP", 32, 32},
        KeyCase{"LowercaseLettersDoNothing", {0, 35, 1, 30, 20}, "mhkp", 20, 20},
        KeyCase{"LeadingZeroOfAnArrowDoesNothingAlone",
                {0, 35, 1, 30, 20},
                Times(std::string(1, '\0'), 3) + "x",
                20,
                20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarAdjustTest, ThinBarIsThreeRowsWithOneInsideRow) {
    ASSERT_TRUE(Run({1, 35, 0, 0, 1, 12}, Esc));
    EXPECT_EQ(state.originY, 300);
    EXPECT_EQ(state.barHeight, 2);
    EXPECT_TRUE(AllColor(65, 300, 365, 300, 0));
    EXPECT_TRUE(AllColor(65, 302, 365, 302, 0));
    EXPECT_TRUE(AllColor(66, 301, 77, 301, 10));
    EXPECT_TRUE(AllColor(78, 301, 364, 301, 7));
    EXPECT_TRUE(AllColor(59, 303, 580, 303, 15)); // nothing below the bar
    EXPECT_TRUE(AllColor(59, 299, 580, 299, 15));
}

TEST_F(BarAdjustTest, TaskAreaIsClearedBeforeTheBar) {
    SetFillStyle(SolidFill, 4);
    Bar(59, 90, 580, 440);
    ASSERT_TRUE(Run({0, 35, 0, 30, 20}, Esc));
    EXPECT_EQ(CountColor(59, 90, 580, 440, 4), 0);
}

TEST_F(BarAdjustTest, EnterScoresEvenWithoutAMove) {
    // Target 45% at scale 3 = 135 px; the fill stays at 20 px: 115 px = 38.33 points.
    ASSERT_TRUE(Run({0, 35, 2, 30, 20}, Enter + "x"));
    EXPECT_EQ(state.attempts, 1);
    EXPECT_NEAR(state.deviation, 115.0 / 3, 1e-12);
    EXPECT_EQ(state.deviationText, "38%");
    EXPECT_FALSE(state.leaveExercise);
    // The results mark the correct end in red across the bar's inside.
    EXPECT_TRUE(AllColor(235, 201, 235, 249, 4));
}

TEST_F(BarAdjustTest, EscOnTheResultsLeavesTheExercise) {
    ASSERT_TRUE(Run({0, 35, 2, 30, 20}, Enter + Esc));
    EXPECT_EQ(state.attempts, 1);
    EXPECT_TRUE(state.leaveExercise);
    EXPECT_EQ(state.key, 27);
}

} // namespace
