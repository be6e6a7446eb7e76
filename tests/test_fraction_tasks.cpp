// The fraction estimation tasks.
#include "exercises/fraction_tasks.h"
#include "tests/test_support.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// Starts a fraction task on a white work area with colour 1, in Fractions mode. Tests that run the
// task twice call SetUp again in between, so that nothing of the first run is left on the screen.
class FractionTaskTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        OpenScreen();
        state.mode = Fractions;
        SetFillStyle(SolidFill, 15);
        Bar(36, 36, 584, 444);
        SetColor(1);
    }
    // randoms: denominator - 2, numerator - 1, then the pie's radius - 100 or the bar's
    // scale - 1 and height - 20.
    bool Run(bool pie, int n, int d, const std::string& keys) {
        // The denominator is drawn before the numerator, so 3/8 is scripted as 6, 2. The cases
        // keep n below d. The remaining draws give a radius of 150 for the pie, or scale 2 and
        // height 50 for the bar.
        std::vector<int16_t> randoms = {static_cast<int16_t>(d - 2), static_cast<int16_t>(n - 1)};
        if (pie)
            randoms.push_back(50);
        else
            randoms.insert(randoms.end(), {1, 30});
        return RunTask(pie ? FractionPieTask : FractionBarTask, randoms, keys);
    }
};

// What a text leaves in colour c when drawn alone at (x, y) on white.
std::vector<std::pair<int, int>> Alone(int x, int y, const std::string& text, int c, Box area) {
    // The area is wiped and not put back, so a test must collect the pixels of the task's own
    // drawing before its first call to this function. Colour c and the white fill also stay set.
    SetFillStyle(SolidFill, 15);
    Bar(area.x1, area.y1, area.x2, area.y2);
    SetColor(static_cast<int16_t>(c));
    OutTextXY(x, y, text);
    return PixelsOf(area.x1, area.y1, area.x2, area.y2, c);
}

// One attempt of a fraction task, from the typed keys to the deviation's text.
struct FractionCase {
    const char* name;
    bool pie;
    int n, d;               // the fraction shown
    std::string keys;       // numerator, ENTER, denominator, ENTER
    // A pie is measured by its exact share and a bar by the whole percentage it is drawn with: 1/8
    // is 12.5 on a pie but 13 on a bar. The right fraction typed for a bar can therefore still
    // have a deviation, here 0.5.
    double fractionPercent; // the share shown, as the task measures it
    double deviation;
    const char* text; // the deviation as the history column shows it
};

// Test names say the case, not the bytes of the struct.
void PrintTo(const FractionCase& c, std::ostream* os) {
    *os << c.name;
}

class FractionScoreTest : public FractionTaskTest,
                          public ::testing::WithParamInterface<FractionCase> {};

TEST_P(FractionScoreTest, TypedFractionIsScored) {
    const FractionCase& c = GetParam();
    // The "x" leaves the results; both ENTER keys are already part of c.keys.
    ASSERT_TRUE(Run(c.pie, c.n, c.d, c.keys + "x"));
    EXPECT_EQ(state.attempts, 1);
    EXPECT_NEAR(state.fractionPercent, c.fractionPercent, 1e-9);
    EXPECT_NEAR(state.deviation, c.deviation, 1e-9);
    EXPECT_NEAR(state.deviationSum, c.deviation, 1e-9);
    EXPECT_EQ(state.deviationText, c.text);
    EXPECT_FALSE(state.leaveExercise);
}

// Adds an ENTER after each part, so an empty string stands for a field confirmed without a digit:
// Typed("1", "") is "1" and two ENTERs.
std::string Typed(const std::string& numerator, const std::string& denominator) {
    return numerator + Enter + denominator + Enter;
}

// An empty numerator counts as 0 and an empty denominator as 1. Halves round up in the text: 11/40
// is 27.5, which is 22.5 from 50 and shows "23%". For a quarter, 5/4 is exactly 100 points off and
// stays 100, while 6/4 is 125 off and becomes 99. A zero denominator also scores 99.
INSTANTIATE_TEST_SUITE_P(
    Cases, FractionScoreTest,
    ::testing::Values(
        FractionCase{"ThirdOnThePie", true, 1, 3, Typed("1", "3"), 100.0 / 3, 0, " 0%"},
        FractionCase{"ThirdOnThePieAsTwoSixths", true, 1, 3, Typed("2", "6"), 100.0 / 3, 0, " 0%"},
        FractionCase{"ThirdOnTheBarIsMeasuredRounded", false, 1, 3, Typed("1", "3"), 33, 1.0 / 3,
                     " 0%"},
        FractionCase{"EighthOnTheBar", false, 1, 8, Typed("1", "8"), 13, 0.5, " 1%"},
        FractionCase{"EmptyNumeratorIsZero", true, 3, 8, Typed("", "5"), 37.5, 37.5, "38%"},
        FractionCase{"ZeroNumerator", true, 3, 8, Typed("0", "5"), 37.5, 37.5, "38%"},
        FractionCase{"EmptyDenominatorIsOne", true, 1, 2, Typed("1", ""), 50, 50, "50%"},
        FractionCase{"HalfTypedAsElevenFortieths", true, 1, 2, Typed("11", "40"), 50, 22.5, "23%"},
        FractionCase{"ExactlyHundredIsNotCapped", true, 1, 4, Typed("5", "4"), 25, 100, "100%"},
        FractionCase{"OverHundredBecomesNinetyNine", true, 1, 4, Typed("6", "4"), 25, 99, "99%"},
        FractionCase{"FarOverHundred", true, 1, 10, Typed("99", "1"), 10, 99, "99%"},
        FractionCase{"LargerThanAWhole", true, 1, 2, Typed("9", "2"), 50, 99, "99%"},
        FractionCase{"ZeroDenominator", false, 2, 5, Typed("2", "0"), 40, 99, "99%"},
        FractionCase{"ZeroOverZero", true, 2, 5, Typed("00", "00"), 40, 99, "99%"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FractionTaskTest, PieOfAThirdEndsAtOneHundredTwentyDegrees) {
    ASSERT_FALSE(Run(true, 1, 3, ""));
    auto at = [](double deg, double d) { return PolarPixel(300, 250, d, deg); };
    EXPECT_EQ(at(119, 100), 1);
    EXPECT_EQ(at(121.5, 100), 15);
    EXPECT_EQ(headless::RandomRequests(), (std::vector<int16_t>{9, 11, 80}));
}

// The share 33.33 is rounded to 33, and at scale 2 that is 66 blue columns, 101 to 166. The grey
// part ends at 299, just before the outline of the 200-pixel bar.
TEST_F(FractionTaskTest, BarOfAThirdIsThirtyThreeScaleSteps) {
    ASSERT_FALSE(Run(false, 1, 3, ""));
    EXPECT_EQ(state.target, 33);
    EXPECT_EQ(state.scale, 2);
    EXPECT_TRUE(AllColor(101, 201, 166, 249, 1));
    EXPECT_TRUE(AllColor(167, 201, 299, 249, 7));
    EXPECT_EQ(headless::RandomRequests(), (std::vector<int16_t>{9, 11, 3, 100}));
}

TEST_F(FractionTaskTest, TypedFractionInBlueBesideTheCorrectOneInRed) {
    ASSERT_TRUE(Run(true, 3, 8, "05" + Enter + "12" + Enter + "x"));
    // All four areas are read here, before Alone wipes them further down. The typed fraction lies
    // left of x = 306 and the correct one from there on; row 54, between the upper and lower
    // areas, holds the fraction lines.
    auto blueNumerator = PixelsOf(270, 22, 305, 52, 1);
    auto blueDenominator = PixelsOf(270, 55, 305, 75, 1);
    auto redNumerator = PixelsOf(306, 22, 340, 52, 4);
    auto redDenominator = PixelsOf(306, 55, 340, 75, 4);
    EXPECT_TRUE(AllColor(281, 54, 289, 54, 1));
    // The white pixels at both ends fix the line at nine pixels. The red line has the same length
    // and lies 30 pixels further right.
    EXPECT_EQ(At(280, 54), 15);
    EXPECT_EQ(At(290, 54), 15);
    EXPECT_TRUE(AllColor(311, 54, 319, 54, 4));
    EXPECT_EQ(At(310, 54), 15);
    EXPECT_EQ(At(320, 54), 15);
    EXPECT_EQ(state.numerator, 5);
    EXPECT_EQ(state.denominator, 12);
    // The digits as typed: "05" shows its zero.
    EXPECT_EQ(blueNumerator, Alone(282, 37, "05", 1, {270, 22, 305, 52}));
    EXPECT_EQ(blueDenominator, Alone(282, 54, "12", 1, {270, 55, 305, 75}));
    EXPECT_EQ(redNumerator, Alone(312, 37, "3", 4, {306, 22, 340, 52}));
    EXPECT_EQ(redDenominator, Alone(312, 54, "8", 4, {306, 55, 340, 75}));
}

TEST_F(FractionTaskTest, PromptsForNumeratorThenDenominator) {
    ASSERT_FALSE(Run(true, 3, 8, ""));
    // Collected now because SetUp starts again with a fresh screen. Both prompts are compared at
    // the end, once the second run's field has been checked, since Alone paints over the header.
    auto numeratorPrompt = PixelsOf(40, 0, 279, 24, 1);
    EXPECT_TRUE(AllColor(280, 6, 296, 18, 0));
    SetUp();
    // The ENTER moves on to the denominator, where the script runs out. The second prompt and its
    // field, 30 pixels further right, are then still on the screen.
    ASSERT_FALSE(Run(true, 3, 8, "4" + Enter));
    auto denominatorPrompt = PixelsOf(40, 0, 309, 24, 1);
    EXPECT_TRUE(AllColor(310, 6, 326, 18, 0));
    EXPECT_EQ(CountColor(280, 6, 296, 18, 0), 0); // the numerator field is wiped
    EXPECT_EQ(numeratorPrompt,
              Alone(40, 3, K("Napiš čitatele a stiskni <ENTER>"), 1, {40, 0, 279, 24}));
    EXPECT_EQ(denominatorPrompt,
              Alone(40, 3, K("Napiš jmenovatele a stiskni <ENTER>"), 1, {40, 0, 309, 24}));
}

TEST_F(FractionTaskTest, EscInTheNumeratorLeavesOnlyTheBlueLine) {
    // The ESC drops the digit typed before it: the numerator stays at the generated 3 and does not
    // become 4. No results are shown, so no closing key is needed.
    ASSERT_TRUE(Run(true, 3, 8, "4" + Esc));
    EXPECT_TRUE(state.leaveExercise);
    EXPECT_EQ(state.attempts, 0);
    EXPECT_EQ(CountColor(0, 0, 639, 479, 4) - CountColor(450, 150, 520, 260, 4),
              0);                                  // no red but the guide
    // These are the nine pixels of the line from x = 281 to 289, so no blue digit was drawn above
    // or below it.
    EXPECT_EQ(CountColor(270, 22, 340, 75, 1), 9); // the blue fraction line alone
    EXPECT_EQ(state.numerator, 3);                 // the generated fraction stays
}

TEST_F(FractionTaskTest, EscInTheDenominatorStillScoresWithTheGeneratedDenominator) {
    // Unlike ESC in the numerator, this one still leads to the results, which need the "x". The
    // unconfirmed 7 is dropped and the generated 8 stays, so 1/8, or 12.5, is scored against 37.5
    // and gives 25.
    ASSERT_TRUE(Run(true, 3, 8, "1" + Enter + "7" + Esc + "x"));
    EXPECT_TRUE(state.leaveExercise);
    EXPECT_EQ(state.attempts, 1);
    EXPECT_EQ(state.numerator, 1);
    EXPECT_EQ(state.denominator, 8);
    EXPECT_NEAR(state.deviation, 37.5 - 12.5, 1e-9);
    EXPECT_GT(CountColor(270, 22, 305, 52, 1), 0); // the blue numerator
    EXPECT_EQ(CountColor(270, 55, 305, 75, 1), 0); // no blue denominator
    EXPECT_TRUE(AllColor(281, 54, 289, 54, 1));
    EXPECT_GT(CountColor(306, 55, 340, 75, 4), 0); // the red fraction
    EXPECT_GT(CountColor(306, 22, 340, 52, 4), 0);
}

} // namespace
