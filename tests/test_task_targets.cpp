// Targets, bar geometry and random fractions.
#include "exercises/task_targets.h"
#include "tests/test_support.h"

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace testing_support;

// The target routines draw as well as calculate, so the screen is opened before each test. Tests
// that call Reset and then draw have to open it again.
class TargetsTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        OpenScreen();
    }
};

// The fractions that can come out, with the target percentage each gives.
const std::map<std::pair<int, int>, int> kFractions = {
    {{1, 2}, 50}, {{1, 3}, 33}, {{2, 3}, 67}, {{1, 4}, 25},  {{3, 4}, 75},  {{1, 5}, 20},
    {{2, 5}, 40}, {{3, 5}, 60}, {{4, 5}, 80}, {{1, 6}, 17},  {{5, 6}, 83},  {{1, 7}, 14},
    {{2, 7}, 29}, {{3, 7}, 43}, {{4, 7}, 57}, {{5, 7}, 71},  {{6, 7}, 86},  {{1, 8}, 13},
    {{3, 8}, 38}, {{5, 8}, 63}, {{7, 8}, 88}, {{1, 9}, 11},  {{2, 9}, 22},  {{4, 9}, 44},
    {{5, 9}, 56}, {{7, 9}, 78}, {{8, 9}, 89}, {{1, 10}, 10}, {{3, 10}, 30}, {{7, 10}, 70},
    {{9, 10}, 90}};

TEST_F(TargetsTest, EveryScriptedDrawGivesAnAcceptedFractionOrDrawsAgain) {
    for (int d = 2; d <= 10; ++d) {
        for (int draw = 0; draw <= 10; ++draw) {
            headless::Reset();
            // Draws 0..10 stand for numerators 1..11, and those above 9 fall back to 1, so draws 9
            // and 10 both mean 1. With d = 4, draw 1 gives 2/4, which is not in the table: the
            // spare 0 is used up and the result is 1/4. Draw 2 gives 3/4, which is accepted and
            // leaves the spare unread.
            int numerator = draw + 1 > 9 ? 1 : draw + 1;
            bool accepted = kFractions.count({numerator, d}) > 0;
            // A refused numerator is followed by a draw of 1, which always passes.
            headless::ScriptRandoms({static_cast<int16_t>(d - 2), static_cast<int16_t>(draw), 0});
            GenerateFraction();
            EXPECT_EQ(state.denominator, d);
            EXPECT_EQ(state.numerator, accepted ? numerator : 1) << numerator << "/" << d;
            EXPECT_EQ(headless::RandomsLeft(), accepted ? 1u : 0u) << numerator << "/" << d;
            EXPECT_FALSE(state.fractionRejected);
            EXPECT_EQ(state.numeratorText, DigitsOf(state.numerator));
            EXPECT_EQ(state.denominatorText, DigitsOf(d));
        }
    }
}

// The randoms are not scripted here. Every result has to be in the table and the number of
// distinct results has to equal the table's size, which together make the two sets equal.
TEST_F(TargetsTest, RandomDrawsGiveExactlyTheThirtyOneFractions) {
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 20000; ++i) {
        GenerateFraction();
        auto f = std::make_pair<int, int>(state.numerator, state.denominator);
        ASSERT_TRUE(kFractions.count(f)) << f.first << "/" << f.second;
        seen.insert(f);
    }
    EXPECT_EQ(seen.size(), kFractions.size());
}

// Halves round up: 1/8 is 12.5 and gives 13, 5/8 is 62.5 and gives 63. Rounding halves to even
// would give 12 and 62. The unrounded value has to stay available in fractionPercent.
TEST_F(TargetsTest, FractionTargetsAreTheRoundedPercentages) {
    for (const auto& [fraction, percent] : kFractions) {
        headless::Reset();
        OpenScreen();
        auto [n, d] = fraction;
        headless::ScriptRandoms({static_cast<int16_t>(d - 2), static_cast<int16_t>(n - 1)});
        MakeFractionTarget();
        EXPECT_EQ(state.target, percent) << n << "/" << d;
        EXPECT_DOUBLE_EQ(state.fractionPercent, static_cast<double>(n) / d * 100);
    }
}

TEST_F(TargetsTest, FractionIsDrawnInTheTargetBox) {
    struct Case {
        int n, d, numeratorX, lineEnd;
    };
    // Above the two-digit denominator 10 the line is 8 pixels longer and the numerator stands 3
    // pixels further right than in 2/3.
    for (Case c : {Case{2, 3, 48, 56}, Case{7, 10, 51, 64}}) {
        headless::Reset();
        OpenScreen();
        SetFillStyle(SolidFill, 15);
        Bar(40, 40, 90, 90);
        headless::ScriptRandoms({static_cast<int16_t>(c.d - 2), static_cast<int16_t>(c.n - 1)});
        MakeFractionTarget();
        // The searches for the digits stop at row 64 and start again at row 68, because the
        // fraction line on row 67 has the same colour 1.
        Box numerator = BoundsOf(40, 40, 90, 64, 1);
        EXPECT_GE(numerator.x1, c.numeratorX) << c.d;
        EXPECT_LE(numerator.x1, c.numeratorX + 2) << c.d;
        EXPECT_EQ(numerator.y1, 53); // digits stand from y + 3
        EXPECT_TRUE(AllColor(46, 67, c.lineEnd, 67, 1)) << c.d;
        EXPECT_EQ(At(45, 67), 15);
        EXPECT_EQ(At(c.lineEnd + 1, 67), 15) << c.d;
        Box denominator = BoundsOf(40, 68, 90, 90, 1);
        EXPECT_GE(denominator.x1, 48);
        EXPECT_LE(denominator.x1, 50);
        EXPECT_EQ(denominator.y1, 68);
    }
}

// Decimal pads to two places, so 7 becomes "0,07" and cannot be read as seven tenths. Percent does
// not pad, and Fractions gives the bare number.
TEST_F(TargetsTest, TargetTextByMode) {
    struct Case {
        int16_t mode;
        int16_t target;
        const char* text;
    };
    for (Case c : {Case{Decimal, 45, "0,45"}, Case{Decimal, 10, "0,10"}, Case{Decimal, 99, "0,99"},
                   Case{Decimal, 7, "0,07"}, Case{Decimal, 9, "0,09"}, Case{Percent, 45, "45%"},
                   Case{Percent, 9, "9%"}, Case{Fractions, 67, "67"}}) {
        state.mode = c.mode;
        state.target = c.target;
        FormatTargetText();
        EXPECT_EQ(state.targetText, c.text);
    }
}

// Randoms for MakeBarTarget: target, [fraction,] scale, height, [thin scale,] start.
struct BarCase {
    int16_t shape;
    std::vector<int16_t> randoms;
    // The limits passed to the random generator, in order. A scripted value lies below its limit:
    // the third case uses 89, 2, 99 and 49 for 90, 3, 100 and 50.
    std::vector<int16_t> requests;
    int scale, originX, originY, barLength, barHeight, answer;
};

// First case: 35 + 10 = 45 percent, scale 2 + 1 = 3, length 3 * 100 = 300, height 40 + 20 = 60,
// start 20, target 45 * 3 = 135 pixels. A thin bar still uses up the ordinary scale and height
// draws but ignores them: its scale is the fourth draw plus 2 (3 + 2 = 5) and its height is 2.
// Dropping those draws would shift every later one.
TEST_F(TargetsTest, BarGeometryAndTheOrderOfRandomDraws) {
    state.mode = Percent;
    const std::vector<BarCase> cases = {
        {BlockBar, {35, 2, 40, 20}, {90, 3, 100, 50}, 3, 100, 200, 300, 60, 20},
        {BlockBar, {0, 0, 0, 0}, {90, 3, 100, 50}, 1, 100, 200, 100, 20, 0},
        {BlockBar, {89, 2, 99, 49}, {90, 3, 100, 50}, 3, 100, 200, 300, 119, 49},
        {ThinBar, {35, 2, 99, 3, 7}, {90, 3, 100, 4, 50}, 5, 65, 300, 500, 2, 7},
        {ThinBar, {35, 0, 0, 0, 0}, {90, 3, 100, 4, 50}, 2, 65, 300, 200, 2, 0},
    };
    for (const BarCase& c : cases) {
        headless::Reset();
        OpenScreen();
        state.barShape = c.shape;
        headless::ScriptRandoms(c.randoms);
        MakeBarTarget();
        EXPECT_EQ(headless::RandomRequests(), c.requests);
        EXPECT_EQ(state.scale, c.scale);
        EXPECT_EQ(state.originX, c.originX);
        EXPECT_EQ(state.originY, c.originY);
        EXPECT_EQ(state.barLength, c.barLength);
        EXPECT_EQ(state.barHeight, c.barHeight);
        EXPECT_EQ(state.answer, c.answer);
        EXPECT_EQ(state.fastStep, 6 * c.scale);
        EXPECT_EQ(state.target, (c.randoms[0] + 10) * c.scale);
        // Inside the task area (59,90)-(580,440).
        EXPECT_GE(state.originX, 59);
        EXPECT_LE(state.originX + state.barLength, 580);
        EXPECT_GE(state.originY, 90);
        EXPECT_LE(state.originY + state.barHeight, 440);
    }
}

// The same draw of 35 means 45 percent in both shapes. The target in pixels and the step follow
// the scale (45 * 3 = 135, 45 * 5 = 225), while the text shown does not.
TEST_F(TargetsTest, FortyFivePercentInPixels) {
    struct Case {
        int16_t shape;
        std::vector<int16_t> randoms;
        int target, fastStep;
    };
    state.mode = Decimal;
    for (const Case& c :
         {Case{BlockBar, {35, 2, 0, 0}, 135, 18}, Case{ThinBar, {35, 0, 0, 3, 0}, 225, 30}}) {
        headless::Reset();
        OpenScreen();
        state.barShape = c.shape;
        headless::ScriptRandoms(c.randoms);
        MakeBarTarget();
        EXPECT_EQ(state.target, c.target);
        EXPECT_EQ(state.fastStep, c.fastStep);
        EXPECT_EQ(state.targetText, "0,45");
    }
}

TEST_F(TargetsTest, TargetTextStandsInTheClearedTargetBox) {
    state.mode = Percent;
    state.barShape = BlockBar;
    SetFillStyle(SolidFill, 4);
    Bar(48, 48, 80, 80); // the last task's target
    headless::ScriptRandoms({35, 0, 0, 0});
    MakeBarTarget();
    // No pixel of the old colour may survive, so the box has to be filled before the new text is
    // written over it.
    EXPECT_EQ(CountColor(48, 48, 80, 80, 4), 0);
    Box text = BoundsOf(48, 48, 80, 80, 1);
    EXPECT_GE(text.x1, 50);
    EXPECT_LE(text.x1, 52);
    EXPECT_EQ(text.y1, 53);
    EXPECT_EQ(state.targetText, "45%");
    EXPECT_EQ(GetColor(), 1);
    EXPECT_EQ(GetFillColor(), 15);
}

TEST_F(TargetsTest, FractionPracticeShowsOnlyTheFraction) {
    // 2/3: the box holds what MakeFractionTarget draws, and no "67" besides.
    state.mode = Fractions;
    state.barShape = BlockBar;
    // The first draw is taken although the fraction replaces its result. Then 1 gives denominator
    // 3, 1 gives numerator 2, and the last three are scale, height and start. Scale 1 leaves the
    // target at 67 pixels.
    headless::ScriptRandoms({0, 1, 1, 0, 0, 0});
    MakeBarTarget();
    EXPECT_EQ(headless::RandomRequests(), (std::vector<int16_t>{90, 9, 11, 3, 100, 50}));
    EXPECT_EQ(state.targetText, "67");
    EXPECT_EQ(state.target, 67);
    auto box = PixelsOf(40, 40, 100, 90, 1);

    headless::Reset();
    OpenScreen();
    SetFillStyle(SolidFill, 15);
    Bar(48, 48, 80, 80);
    headless::ScriptRandoms({1, 1});
    MakeFractionTarget();
    // The same fraction drawn by itself has to give the same pixel list. The region is wider than
    // the box, so a stray "67" beside the fraction would show up as extra pairs.
    EXPECT_EQ(PixelsOf(40, 40, 100, 90, 1), box);
}

} // namespace
