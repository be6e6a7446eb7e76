// Deviations, running statistics and their fixed-point texts.
#include "scoring/fixed_point.h"
#include "scoring/scoring.h"
#include "tests/test_support.h"

#include <string>

namespace {

using namespace testing_support;

// Checks the rounding helpers by themselves and then the scoring functions that rely on them. The
// ScoringTest helpers put target and answer into the shared state, queue a key for the results
// display and run one scoring function; the tests then read the deviation, sum, average and texts
// from state. Scorings within a test build on each other, because count and sum carry over from
// one to the next.
struct TextCase {
    double value;
    int decimals;
    int width;
    const char* text;
};

TEST(FixedPointText, RoundsHalvesUpOnTheDecimalDigits) {
    // The width is a minimum: 0 at width 2 gets a leading blank, while 850 keeps its three digits.
    const TextCase cases[] = {
        {0, 0, 2, " 0"},
        {1.0 / 3, 0, 2, " 0"},
        {0.5, 0, 2, " 1"},
        {7.0 / 3, 0, 2, " 2"},
        {2.5, 0, 2, " 3"},
        {12.5, 0, 2, "13"},
        {99.6, 0, 2, "100"},
        {100, 0, 2, "100"},
        {850, 0, 2, "850"},
        // Halves that binary arithmetic lands a hair below.
        {50 - 11.0 / 40 * 100, 0, 2, "23"},
        {0.49999999999999994, 0, 2, " 1"},
        {1.4999999999999998, 0, 2, " 2"},
        // Just below a half in decimal stays below.
        {2.4999, 0, 2, " 2"},
        {0, 1, 3, "0.0"},
        {0.3, 1, 3, "0.3"},
        {2.3, 1, 3, "2.3"},
        {2.2999999999999998, 1, 3, "2.3"},
        {12.5, 1, 3, "12.5"},
        {100, 1, 3, "100.0"},
        {0.05, 1, 3, "0.1"},
        {9.95, 1, 3, "10.0"},
        {0.04999, 1, 3, "0.0"},
        {3, 2, 6, "  3.00"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(FixedPointText(c.value, c.decimals, c.width), c.text) << c.value;
}

TEST(FixedPointText, RoundingToDecimalsAndIntegers) {
    EXPECT_DOUBLE_EQ(RoundToDecimals(2.25, 1), 2.3);
    // The average of 2 and 2.5, which is 2.25 and must give 2.3.
    EXPECT_DOUBLE_EQ(RoundToDecimals(4.5 / 2, 1), 2.3);
    EXPECT_DOUBLE_EQ(RoundToDecimals(2.24, 1), 2.2);
    EXPECT_DOUBLE_EQ(RoundToDecimals(0.04, 1), 0.0);
    EXPECT_EQ(RoundToInteger(12.5), 13);
    EXPECT_EQ(RoundToInteger(87.5), 88);
    EXPECT_EQ(RoundToInteger(100.0 / 3), 33);
    EXPECT_EQ(RoundToInteger(200.0 / 3), 67);
    EXPECT_EQ(RoundToInteger(-2.5), -3); // halves away from zero
    EXPECT_EQ(RoundToInteger(118.80000000000001), 119);
}

// Needs an open screen and a bar position, because scoring ends in a drawn results display and a
// bar adjustment also marks the target on the bar.
class ScoringTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        OpenScreen();
        state.originX = 100;
        state.originY = 200;
        state.barHeight = 50;
        state.barShape = BlockBar;
    }
    // Each scoring ends with the results display, which waits for a key.
    template <typename Score> void ScoreWithKey(Score score, const std::string& key = "x") {
        // Has to precede the scoring call, which would otherwise find no key to end its display.
        headless::ScriptKeys(key);
        score();
    }
    // Target and answer are in pixels and scale is the pixels per percentage point, so the
    // deviation is their distance divided by scale.
    void Bar(int target, int answer, int scale) {
        state.target = static_cast<int16_t>(target);
        state.answer = static_cast<int16_t>(answer);
        state.scale = static_cast<int16_t>(scale);
        ScoreWithKey(ScoreBarAdjustment);
    }
    void Percent(int target, int answer) {
        state.target = static_cast<int16_t>(target);
        state.answer = static_cast<int16_t>(answer);
        ScoreWithKey(ScorePercentEstimate);
    }
    // The correct value is given in percent, the answer as numerator and denominator: 1 and 3
    // against 50 compares 33.3 with 50.
    void Fraction(double correct, int numerator, int denominator) {
        state.fractionPercent = correct;
        state.numerator = static_cast<int16_t>(numerator);
        state.denominator = static_cast<int16_t>(denominator);
        ScoreWithKey(ScoreFractionEstimate);
    }
};

TEST_F(ScoringTest, FirstPerfectAttempt) {
    Percent(42, 42);
    EXPECT_EQ(state.attempts, 1);
    EXPECT_EQ(state.attemptsText, "1");
    EXPECT_EQ(state.deviationText, " 0%");
    EXPECT_EQ(state.averageText, "0.0");
}

TEST_F(ScoringTest, BarDeviationIsPixelsOverScaleUnrounded) {
    // 7 pixels at scale 3 are 2.333 points. Deviation and sum keep that value; only the texts
    // round it, to " 2%" and "2.3".
    Bar(150, 143, 3);
    EXPECT_DOUBLE_EQ(state.deviation, 7.0 / 3);
    EXPECT_EQ(state.deviationText, " 2%");
    EXPECT_EQ(state.averageText, "2.3");
    EXPECT_DOUBLE_EQ(state.deviationSum, 7.0 / 3);
}

TEST_F(ScoringTest, FivePixelsAtScaleTwoIsTwoAndAHalf) {
    // The answer lies above the target here, and the deviation still comes out positive.
    Bar(90, 95, 2);
    EXPECT_DOUBLE_EQ(state.deviation, 2.5);
    EXPECT_EQ(state.deviationText, " 3%");
}

TEST_F(ScoringTest, TheAverageRoundsHalvesUp) {
    Percent(50, 48); // 2
    Bar(100, 95, 2); // 2.5
    EXPECT_EQ(state.attempts, 2);
    EXPECT_EQ(state.attemptsText, "2");
    // The sum stays exact at 2 + 2.5 = 4.5, while the stored average is already rounded from 2.25
    // to 2.3.
    EXPECT_DOUBLE_EQ(state.deviationSum, 4.5);
    EXPECT_DOUBLE_EQ(state.average, 2.3);
    EXPECT_EQ(state.averageText, "2.3");
}

TEST_F(ScoringTest, AnAverageOfTenOrMoreIsNotCut) {
    Percent(80, 55); // 25
    EXPECT_EQ(state.averageText, "25.0");
    EXPECT_EQ(state.deviationText, "25%");
}

// The fraction scoring, from the typed keys to the deviation's text, is in the table of
// FractionScoreTest (test_fraction_tasks.cpp).

TEST_F(ScoringTest, TheCountStopsAtItsLargestValueAndTheStatisticsStayTrue) {
    // Starts one short of the int16_t limit with a matching sum, so another deviation of 2 leaves
    // the average at exactly 2.0.
    state.attempts = 32766;
    state.deviationSum = 32766 * 2.0;
    Percent(50, 48); // the 32767th attempt, 2 points off: still counted
    EXPECT_EQ(state.attempts, 32767);
    EXPECT_EQ(state.attemptsText, "32767");
    EXPECT_EQ(state.averageText, "2.0");
    Percent(50, 10); // beyond the count: shown, not counted
    EXPECT_EQ(state.attempts, 32767);
    EXPECT_EQ(state.attemptsText, "32767");
    // The 40 points of the extra attempt stay out of the sum as well; adding them without counting
    // the attempt would falsify the average.
    EXPECT_DOUBLE_EQ(state.deviationSum, 32767 * 2.0);
    EXPECT_EQ(state.averageText, "2.0");
    EXPECT_EQ(state.deviationText, "40%");
    EXPECT_EQ(state.history[37], "40%");
}

TEST_F(ScoringTest, OnlyTheBarAdjustmentMarksTheBar) {
    // The two estimates go first: the count covers the whole screen, and a marker drawn earlier
    // could still be there.
    Percent(50, 40);
    EXPECT_EQ(CountColor(0, 0, 639, 479, 4), 0);
    Fraction(50, 1, 3);
    EXPECT_EQ(CountColor(0, 0, 639, 479, 4), 0);
    state.target = 50;
    state.answer = 40;
    state.scale = 1;
    ScoreWithKey(ScoreBarAdjustment);
    EXPECT_EQ(CountColor(0, 0, 639, 479, 4), 49); // rows 201..249 at x 150
}

TEST_F(ScoringTest, KeyAndLeaveAfterTheResults) {
    Percent(50, 40);
    EXPECT_EQ(state.key, 0);
    EXPECT_FALSE(state.leaveExercise);
    // Queued directly because ESC must be the key that ends this display; it sets the flag that
    // the next scoring then finds already set.
    headless::ScriptKeys(Esc);
    ScorePercentEstimate();
    EXPECT_EQ(state.key, 27);
    EXPECT_TRUE(state.leaveExercise);
    // A task that has already set leaveExercise keeps it whatever the key.
    headless::ScriptKeys("x");
    ScorePercentEstimate();
    EXPECT_EQ(state.key, 0);
    EXPECT_TRUE(state.leaveExercise);
}

} // namespace
