// The bar and pie estimation tasks.
#include "exercises/estimate_tasks.h"
#include "exercises/pie_adjust_task.h"
#include "tests/test_support.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// Puts the screen in the state a task starts from: a white work area and drawing colour 1. No
// frame is drawn here, so blue found in the header rows comes from the task itself.
class EstimateTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        OpenScreen();
        SetFillStyle(SolidFill, 15);
        Bar(36, 36, 584, 444);
        SetColor(1); // the task frame's hand-off
    }
    // Bar randoms: target - 9, scale - 1, height - 20. Pie: target - 9, radius - 100.
    bool Run(bool pie, const std::vector<int16_t>& randoms, const std::string& keys) {
        // With an empty key script the run stops while the task waits in its field, and the result
        // is false. Tests of the drawing use this to inspect the screen before an answer is given.
        return RunTask(pie ? PieEstimateTask : BarEstimateTask, randoms, keys);
    }
};

// The pixels of colour c that text leaves in the header bar when drawn alone at (x, 3).
std::vector<std::pair<int, int>> HeaderText(int x, const std::string& text, int c) {
    // EXPECT_EQ does not fix which operand is evaluated first, so this must leave the screen as it
    // found it. The black field, wiped by the white bar below, is also checked afterwards. Only
    // pixels are put back: the fill stays solid white and the colour stays c.
    std::vector<uint8_t> saved(Framebuffer(), Framebuffer() + ScreenWidth * ScreenHeight);
    SetFillStyle(SolidFill, 15);
    Bar(37, 5, 583, 19);
    SetColor(static_cast<int16_t>(c));
    OutTextXY(x, 3, text);
    auto pixels = PixelsOf(x, 0, 583, 24, c);
    // Put the screen back as it was.
    for (int y = 0; y < ScreenHeight; ++y)
        for (int px = 0; px < ScreenWidth; ++px)
            PutPixel(px, y, saved[static_cast<std::size_t>(y * ScreenWidth + px)]);
    return pixels;
}

// targetDraw is the first random number, 9 below the target. In Decimal mode a single typed digit
// counts as tenths, so "5" means 50; in Percent mode the digits are the answer. The deviation is
// the distance in points: 90 against 9 gives 81.
struct EstimateCase {
    const char* name;
    bool pie;
    int16_t mode;
    int16_t targetDraw;
    std::string typed;
    int answer;
    double deviation;
    const char* correctText;
};

// Test names say the case, not the bytes of the struct.
void PrintTo(const EstimateCase& c, std::ostream* os) {
    *os << c.name;
}

class EstimateScoringTest : public EstimateTest,
                            public ::testing::WithParamInterface<EstimateCase> {};

TEST_P(EstimateScoringTest, TypedShareIsScoredAgainstTheTarget) {
    const EstimateCase& c = GetParam();
    state.mode = c.mode;
    // A bar takes three draws, here giving scale 3 and height 50; a pie takes two, here giving
    // radius 150. The order must match the order in which the task asks.
    std::vector<int16_t> randoms = {c.targetDraw, 2, 30};
    if (c.pie)
        randoms = {c.targetDraw, 50};
    // ENTER closes the field and "x" answers the wait on the results. Without that last key the
    // script would run out and Run would return false.
    ASSERT_TRUE(Run(c.pie, randoms, c.typed + Enter + "x"));
    EXPECT_EQ(state.target, c.targetDraw + 9);
    EXPECT_EQ(state.answer, c.answer);
    EXPECT_EQ(state.attempts, 1);
    EXPECT_DOUBLE_EQ(state.deviation, c.deviation);
    EXPECT_EQ(state.targetText, c.correctText);
    // The correct answer in red at (480, 3), right of the field.
    EXPECT_EQ(PixelsOf(480, 0, 583, 24, 4), HeaderText(480, c.correctText, 4));
    EXPECT_EQ(CountColor(37, 5, 479, 19, 4), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EstimateScoringTest,
    ::testing::Values(
        EstimateCase{"NineTypedZeroNine", false, Decimal, 0, "09", 9, 0, "0,09"},
        EstimateCase{"NineTypedNineMeansNinety", false, Decimal, 0, "9", 90, 81, "0,09"},
        EstimateCase{"DecimalTarget", true, Decimal, 36, "45", 45, 0, "0,45"},
        EstimateCase{"PercentNinetyEight", false, Percent, 89, "98", 98, 0, "98%"},
        EstimateCase{"PercentOff", true, Percent, 33, "40", 40, 2, "42%"},
        EstimateCase{"EmptyFieldIsZero", false, Percent, 33, "", 0, 42, "42%"},
        EstimateCase{"DecimalSingleDigitIsTenths", true, Decimal, 41, "5", 50, 0, "0,50"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EstimateTest, PromptsInBlueInTheClearedHeaderBar) {
    struct Case {
        int16_t mode;
        const char* prompt;
    };
    // The leading spaces of the percent prompt belong to the text: both prompts are drawn from x =
    // 70, and the spaces push the shorter one to the right.
    for (Case c : {Case{Decimal, "Napiš odhad desetinným číslem a stiskni <ENTER>"},
                   Case{Percent, "     Napiš odhad v procentech a stiskni <ENTER>"}}) {
        SetUp();
        state.mode = c.mode;
        SetFillStyle(SolidFill, 4);
        Bar(37, 5, 583, 19); // whatever stood in the header bar
        // No key is given, so the prompt and the empty field are still on the screen when the
        // pixels are read.
        ASSERT_FALSE(Run(false, {33, 2, 30}, ""));
        EXPECT_EQ(PixelsOf(70, 0, 439, 24, 1), HeaderText(70, K(c.prompt), 1)) << c.mode;
        EXPECT_EQ(CountColor(37, 5, 583, 19, 4), 0);
        EXPECT_TRUE(AllColor(440, 6, 443, 18, 0)); // the black field
    }
}

// The largest draw, 89, makes the target 98. At scale 3 that is 294 blue columns, 101 to 394,
// which leaves five grey ones before the outline at 400.
TEST_F(EstimateTest, BarOfNinetyEightPercentAtScaleThree) {
    state.mode = Percent;
    ASSERT_FALSE(Run(false, {89, 2, 30}, ""));
    EXPECT_EQ(state.scale, 3);
    EXPECT_EQ(state.barLength, 300);
    EXPECT_EQ(state.barHeight, 50);
    EXPECT_TRUE(AllColor(101, 201, 394, 249, 1));
    EXPECT_TRUE(AllColor(395, 201, 399, 249, 7));
    EXPECT_TRUE(AllColor(100, 200, 400, 200, 0));
    EXPECT_TRUE(AllColor(400, 200, 400, 250, 0));
    EXPECT_EQ(headless::RandomRequests(), (std::vector<int16_t>{90, 3, 100}));
}

TEST_F(EstimateTest, PieSlicesForTheExtremeTargets) {
    struct Case {
        int16_t draw;
        int angle;
    };
    // A share becomes whole degrees: 9% is 32.4, rounded to 32, and 98% is 352.8, rounded to 353.
    // The probes stand two degrees to either side of that edge, well inside the radius of 150.
    for (Case c : {Case{0, 32}, Case{89, 353}}) {
        SetUp();
        state.mode = Percent;
        ASSERT_FALSE(Run(true, {c.draw, 50}, ""));
        EXPECT_EQ(state.pieRadius, 150);
        auto at = [](double deg, double d) { return PolarPixel(300, 250, d, deg); };
        EXPECT_EQ(at(c.angle - 2, 100), 1) << c.angle;
        EXPECT_EQ(at(c.angle + 2, 100), 15) << c.angle;
        EXPECT_EQ(at(c.angle + 2, 150), 1) << c.angle; // the blue outline of the whole pie
        EXPECT_EQ(at(10, 200), 4);                     // and the guide beside it
    }
    EXPECT_EQ(headless::RandomRequests(), (std::vector<int16_t>{90, 80}));
}

TEST_F(EstimateTest, EscInTheFieldScoresNothingAndDrawsNoAnswer) {
    state.mode = Percent;
    // ESC ends the task without a results wait, so no further key follows it. The target is 42%,
    // which at scale 3 fills 126 columns, 101 to 226.
    ASSERT_TRUE(Run(false, {33, 2, 30}, "4" + Esc));
    EXPECT_TRUE(state.leaveExercise);
    EXPECT_EQ(state.attempts, 0);
    EXPECT_EQ(CountColor(0, 0, 639, 479, 4), 0);
    EXPECT_GT(CountColor(440, 6, 474, 18, 15), 0); // the digit stays in the field
    EXPECT_TRUE(AllColor(101, 201, 226, 249, 1));  // and the bar on the screen
}

TEST_F(EstimateTest, TargetBoxIsCleared) {
    state.mode = Percent;
    SetFillStyle(SolidFill, 4);
    Bar(48, 48, 80, 80);
    ASSERT_FALSE(Run(true, {33, 50}, ""));
    EXPECT_TRUE(AllColor(48, 48, 80, 80, 15));
}

} // namespace
