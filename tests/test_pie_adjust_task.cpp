// The pie adjustment task, the angle of a percentage and the pie guide.
#include "exercises/pie_adjust_task.h"
#include "tests/test_support.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

constexpr int kCx = 300;
constexpr int kCy = 250;

TEST(PercentToAngle, RoundsTheDegrees) {
    struct Case {
        double percent;
        int angle;
    };
    for (Case c : {Case{1, 4}, Case{5, 18}, Case{9, 32}, Case{10, 36}, Case{25, 90}, Case{33, 119},
                   Case{50, 180}, Case{54, 194}, Case{98, 353}, Case{99, 356}, Case{100.0 / 3, 120},
                   Case{12.5, 45}, Case{37.5, 135}, Case{700.0 / 9, 280}})
        EXPECT_EQ(PercentToAngle(c.percent), c.angle) << c.percent;
}

// Pixels on the outline of the disc of radius r: inside, with a 4-neighbour outside.
std::vector<std::pair<int, int>> CirclePixels(int r) {
    auto inside = [r](int dx, int dy) { return dx * dx + dy * dy <= r * r + r; };
    std::vector<std::pair<int, int>> pixels;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (inside(dx, dy) && (!inside(dx + 1, dy) || !inside(dx - 1, dy) ||
                                   !inside(dx, dy + 1) || !inside(dx, dy - 1)))
                pixels.emplace_back(kCx + dx, kCy + dy);
    return pixels;
}

// The pixel at distance d from the centre in the direction of angle degrees.
int AtPolar(double degrees, double d) {
    return PolarPixel(kCx, kCy, d, degrees);
}

// Whether a pixel of colour c lies within one pixel of that point.
bool NearPolar(double degrees, double d, int c) {
    double a = degrees * M_PI / 180;
    int x = kCx + static_cast<int>(std::lround(d * std::cos(a)));
    int y = kCy - static_cast<int>(std::lround(d * std::sin(a)));
    return CountColor(x - 1, y - 1, x + 1, y + 1, c) > 0;
}

class PieAdjustTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        OpenScreen();
        state.mode = Percent;
    }
    // randoms: target - 10, radius - 60, start - 5 (fractions: target, denominator, numerator,
    // radius, start). False when the script ran out first.
    bool Run(const std::vector<int16_t>& randoms, const std::string& keys) {
        return RunTask(PieAdjustTask, randoms, keys);
    }
};

TEST_F(PieAdjustTest, DrawsTargetGuidePieAndStartingSlice) {
    SetFillStyle(SolidFill, 4);
    Bar(48, 48, 80, 80);
    Bar(60, 60, 580, 400);
    ASSERT_FALSE(Run({35, 40, 15}, "")); // target 45%, radius 100, start 20%
    EXPECT_EQ(headless::RandomRequests(), (std::vector<int16_t>{90, 70, 50}));
    EXPECT_EQ(state.targetText, "45%");
    EXPECT_EQ(state.answer, 20);
    EXPECT_EQ(state.fastStep, 9);
    EXPECT_EQ(state.originX, kCx);
    EXPECT_EQ(state.originY, kCy);
    EXPECT_GT(CountColor(48, 48, 80, 80, 1), 0); // "45%" in blue
    for (auto [x, y] : CirclePixels(100))
        ASSERT_EQ(At(x, y), 0) << x << "," << y;
    EXPECT_EQ(AtPolar(36, 50), 1);     // inside the 72° slice
    EXPECT_TRUE(NearPolar(72, 50, 0)); // its black end radius
    EXPECT_EQ(AtPolar(100, 50), 15);
    EXPECT_EQ(At(kCx + 50, kCy), 0); // its black start radius
    // The guide: arc at radius 200 between 1° and 19°, tick and arrowhead, nothing else red.
    EXPECT_EQ(AtPolar(10, 200), 4);
    EXPECT_TRUE(AllColor(497, 249, 503, 249, 4));
    EXPECT_EQ(At(489, 185), 4);
    EXPECT_EQ(At(486, 194), 4);
    EXPECT_EQ(At(497, 192), 4);
    for (auto [x, y] : PixelsOf(60, 60, 580, 400, 4)) {
        double r = std::hypot(x - kCx, kCy - y);
        EXPECT_GT(r, 180) << x << "," << y; // no leftover of the guide outside the pie
    }
    EXPECT_EQ(CountColor(60, 60, 580, 400, 4) + CountColor(48, 48, 80, 80, 4),
              CountColor(0, 0, 639, 479, 4));
}

struct PieKeyCase {
    const char* name;
    int16_t start; // answer at the start, 5..54
    std::string keys;
    int answer;
};

// Test names say the case, not the bytes of the struct.
void PrintTo(const PieKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class PieAdjustKeysTest : public PieAdjustTest, public ::testing::WithParamInterface<PieKeyCase> {};

TEST_P(PieAdjustKeysTest, KeysSetTheShareWithinOneToNinetyNine) {
    const PieKeyCase& c = GetParam();
    ASSERT_TRUE(Run({35, 40, static_cast<int16_t>(c.start - 5)}, c.keys + Esc));
    EXPECT_EQ(state.answer, c.answer);
    EXPECT_TRUE(state.leaveExercise);
    EXPECT_EQ(state.attempts, 0);
    // The slice shows the answer: blue just inside its end angle, white just beyond.
    int angle = PercentToAngle(c.answer);
    EXPECT_EQ(AtPolar(angle - 2, 60), 1);
    if (angle < 358) {
        EXPECT_EQ(AtPolar(angle + 2, 60), 15);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, PieAdjustKeysTest,
    ::testing::Values(PieKeyCase{"LeftAddsNine", 20, Left, 29}, PieKeyCase{"UpAddsOne", 20, Up, 21},
                      PieKeyCase{"RightTakesNine", 20, Right, 11},
                      PieKeyCase{"DownTakesOne", 20, Down, 19},
                      PieKeyCase{"RightAtFiveStopsAtOne", 5, Right, 1},
                      PieKeyCase{"UpAtNinetyNineStays", 54, Times(Left, 5) + Up, 99},
                      PieKeyCase{"NeverAFullCircle", 54, Times(Left, 20), 99},
                      PieKeyCase{"NeverVanishes", 30, Times(Right, 20) + Down, 1},
                      PieKeyCase{"CapitalLettersActAsArrows", 20, "KKHMP", 29},
                      PieKeyCase{"LowercaseDoesNothing", 20, "khmp", 20},
                      PieKeyCase{"GrowAndShrinkBack", 33, Left + Left + Right + Right, 33}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PieAdjustTest, AKeyThatChangesNothingDrawsNothing) {
    ASSERT_FALSE(Run({35, 40, 0}, Right)); // start 5%, then 1%
    std::vector<uint8_t> before(Framebuffer(), Framebuffer() + ScreenWidth * ScreenHeight);
    SetUp();
    // Then again at the limit, and keys without meaning.
    ASSERT_FALSE(Run({35, 40, 0}, Right + Right + Down + "x" + std::string(1, '\0') + "!"));
    EXPECT_EQ(state.answer, 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Framebuffer()));
}

TEST_F(PieAdjustTest, RepairSlicesNeverTouchTheBlackCircle) {
    for (int16_t radiusDraw : {0, 35, 69}) {
        headless::Reset();
        OpenScreen();
        state.mode = Percent;
        std::string keys;
        uint32_t seed = 12345u + static_cast<uint32_t>(radiusDraw);
        const std::string moves[] = {Left, Right, Up, Down, "K", "M", "H", "P"};
        for (int i = 0; i < 400; ++i) {
            seed = seed * 1103515245u + 12345u;
            keys += moves[(seed >> 16) % 8];
        }
        ASSERT_TRUE(Run({35, radiusDraw, 20}, keys + Esc));
        for (auto [x, y] : CirclePixels(60 + radiusDraw))
            ASSERT_EQ(At(x, y), 0) << "radius " << 60 + radiusDraw << " at " << x << "," << y;
        int angle = PercentToAngle(state.answer);
        EXPECT_EQ(AtPolar(angle / 2.0, 30), 1);
        EXPECT_EQ(AtPolar(angle + (360 - angle) / 2.0, 30), 15);
    }
}

TEST_F(PieAdjustTest, EnterOnASliceTooLargeOutlinesTheCorrectPartInRed) {
    // Target 30% (108°), start 50% (180°), radius 100.
    ASSERT_TRUE(Run({20, 40, 45}, Enter + "x"));
    EXPECT_EQ(state.attempts, 1);
    EXPECT_EQ(state.deviation, 20);
    EXPECT_TRUE(NearPolar(108, 50, 4)); // the correct slice's end radius
    EXPECT_EQ(AtPolar(50, 100), 4);     // its arc over the circle
    EXPECT_EQ(AtPolar(54, 50), 1);      // inside both: blue
    EXPECT_EQ(AtPolar(150, 50), 1);     // the pupil's part beyond the correct one: blue
    EXPECT_EQ(AtPolar(150, 100), 1);    // with its blue arc
    EXPECT_EQ(AtPolar(250, 50), 15);
    EXPECT_EQ(AtPolar(250, 100), 0);
}

TEST_F(PieAdjustTest, EnterOnASliceTooSmallShowsTheMissingPartInsideTheCircle) {
    // Target 60% (216°), start 20% (72°), radius 100.
    ASSERT_TRUE(Run({50, 40, 15}, Enter + "x"));
    EXPECT_EQ(state.deviation, 40);
    EXPECT_TRUE(NearPolar(216, 50, 4)); // the correct end radius
    EXPECT_EQ(AtPolar(150, 98), 4);     // the red arc two pixels inside
    EXPECT_EQ(AtPolar(150, 100), 0);    // the black circle stays
    EXPECT_EQ(AtPolar(150, 50), 15);    // the missing part white
    EXPECT_EQ(AtPolar(36, 50), 1);      // the pupil's slice blue
    EXPECT_EQ(AtPolar(36, 100), 1);     // with its blue arc
    EXPECT_EQ(AtPolar(300, 50), 15);
}

TEST_F(PieAdjustTest, EnterOnTheExactAnswerShowsOnlyBlue) {
    ASSERT_TRUE(Run({10, 40, 15}, Enter + "x")); // target and start 20%
    EXPECT_EQ(state.deviation, 0);
    EXPECT_EQ(CountColor(190, 140, 410, 360, 4), 0);
    EXPECT_EQ(AtPolar(36, 50), 1);
}

TEST_F(PieAdjustTest, FractionTargetUsesTheRoundedPercentage) {
    state.mode = Fractions;
    // 1/3: target 33, 119°; the pupil ends at 33% as well.
    ASSERT_TRUE(Run({0, 1, 0, 40, 28}, Enter + "x"));
    EXPECT_EQ(headless::RandomRequests(), (std::vector<int16_t>{90, 9, 11, 70, 50}));
    EXPECT_EQ(state.target, 33);
    EXPECT_EQ(state.deviation, 0);
    EXPECT_EQ(CountColor(190, 140, 410, 360, 4), 0); // 119° exactly: no red shows
    EXPECT_EQ(state.targetText, "33");
}

TEST_F(PieAdjustTest, DecimalTargetText) {
    state.mode = Decimal;
    ASSERT_FALSE(Run({52, 40, 15}, ""));
    EXPECT_EQ(state.targetText, "0,62");
    Box text = BoundsOf(48, 48, 80, 80, 1);
    EXPECT_GE(text.x1, 50);
    EXPECT_EQ(text.y1, 53);
}

// A move repaints only the wedge between the old and the new end, widened by 3 degrees over the
// old end. Near the centre a degree is less than a pixel, so at the two ends of the range that
// overlap reaches over the black start radius: growing from 1 % paints its inner part blue,
// shrinking from 99 % (a repair up to 359 degrees) paints it white. Farther out the start
// radius stays black, and no old end radius is left anywhere inside the circle.
TEST_F(PieAdjustTest, SmallMovesRepairTheCentreWithTheOverlap) {
    struct Case {
        const char* name;
        std::string keys;
        int16_t answer;
        int centre; // colour of the start radius from 8 to 28 pixels out
    };
    const Case cases[] = {
        {"one up from 1 %", Right + Up, 2, 1},
        {"two up from 1 %", Right + Up + Up, 3, 1},
        {"one down from 99 %", Times(Left, 11) + Down, 98, 15},
        {"two down from 99 %", Times(Left, 11) + Down + Down, 97, 15},
        {"one up, mid-range", Up, 6, 0},
        {"one down, mid-range", Times(Left, 3) + Down, 31, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::Reset();
        OpenScreen();
        state.mode = Percent;
        ASSERT_TRUE(Run({35, 40, 0}, c.keys + Esc)); // start 5 %, radius 100
        ASSERT_EQ(state.answer, c.answer);
        EXPECT_TRUE(AllColor(kCx + 8, kCy, kCx + 28, kCy, c.centre))
            << Picture(kCx, kCy - 1, kCx + 40, kCy + 1, c.centre);
        EXPECT_TRUE(AllColor(kCx + 31, kCy, kCx + 98, kCy, 0)) << "the outer start radius";
        int stray = 0;
        for (int y = kCy - 99; y <= kCy + 99; ++y)
            for (int x = kCx - 99; x <= kCx + 99; ++x) {
                bool onStartRadius = x >= kCx && y == kCy;
                if (std::hypot(x - kCx, kCy - y) < 99 && !onStartRadius && At(x, y) == 0)
                    ++stray;
            }
        EXPECT_EQ(stray, 0) << "black pixels inside the circle, off the start radius";
    }
}

} // namespace
