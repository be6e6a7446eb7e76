// The pie to the pixel: slices keep both radii from the centre to the arc however narrow the
// part they leave out, and the pupil's slice in the pie adjustment task is one colour right up
// to the black circle after every key.
#include "exercises/pie_adjust_task.h"
#include "tests/test_support.h"

#include <cmath>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace testing_support;

constexpr double kPi = 3.14159265358979323846;

// Distance from the pixel offset (dx, dy) (screen y downwards) to the radius of length r at
// the angle in degrees.
double DistanceToRadius(int dx, int dy, double degrees, double r) {
    const double ux = std::cos(degrees * kPi / 180), uy = -std::sin(degrees * kPi / 180);
    double along = dx * ux + dy * uy;
    if (along < 0)
        along = 0;
    if (along > r)
        along = r;
    return std::hypot(dx - along * ux, dy - along * uy);
}

// Angle of the pixel offset, counter-clockwise from 3 o'clock, in [0, 360).
double AngleOf(int dx, int dy) {
    double a = std::atan2(-double(dy), double(dx)) * 180 / kPi;
    return a < 0 ? a + 360 : a;
}

// --- Near-full and narrow slices: both radii run from the centre to the arc. ---

struct RadiiCase {
    int start, end, r;
};

void PrintTo(const RadiiCase& c, std::ostream* os) {
    *os << "PieSlice " << c.start << ".." << c.end << " radius " << c.r;
}

class PieSliceRadii : public ProgramTest, public ::testing::WithParamInterface<RadiiCase> {};

// Along a radius, at every step of its longer axis from the centre until it nears the arc, one
// of the two pixels between which the radius passes has the outline colour.
int GapsAlongRadius(int cx, int cy, double degrees, int r, int outline) {
    const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    const bool xMajor = std::fabs(c) >= std::fabs(s);
    const double major = xMajor ? c : s, minor = xMajor ? s : c;
    const int sign = major < 0 ? -1 : 1;
    int gaps = 0;
    for (int m = 0; m <= static_cast<int>(std::fabs(major) * (r - 1)); ++m) {
        const double exact = m * minor / std::fabs(major); // minor coordinate at this step
        bool drawn = false;
        for (double k : {std::floor(exact), std::ceil(exact)}) {
            const int mathX = xMajor ? sign * m : static_cast<int>(k);
            const int mathY = xMajor ? static_cast<int>(k) : sign * m;
            drawn = drawn || At(cx + mathX, cy - mathY) == outline;
        }
        gaps += !drawn;
    }
    return gaps;
}

TEST_P(PieSliceRadii, BothRadiiReachTheCentre) {
    const RadiiCase& c = GetParam();
    OpenScreen();
    SetFillStyle(SolidFill, 15);
    Bar(0, 0, 639, 479);
    SetColor(0);
    SetFillStyle(SolidFill, 1);
    const int cx = 300, cy = 250;
    PieSlice(cx, cy, c.start, c.end, c.r);
    EXPECT_EQ(GapsAlongRadius(cx, cy, c.start, c.r, 0), 0) << "start radius";
    EXPECT_EQ(GapsAlongRadius(cx, cy, c.end, c.r, 0), 0) << "end radius";
}

INSTANTIATE_TEST_SUITE_P(NearFullAndNarrow, PieSliceRadii,
                         ::testing::Values(RadiiCase{0, 353, 60}, RadiiCase{0, 356, 60},
                                           RadiiCase{0, 359, 60}, RadiiCase{0, 4, 60},
                                           RadiiCase{0, 1, 60}, RadiiCase{0, 353, 179},
                                           RadiiCase{0, 356, 179}, RadiiCase{0, 359, 179},
                                           RadiiCase{0, 4, 179}, RadiiCase{0, 1, 179}));

// --- The pupil's slice up to the black circle. ---

struct RimCase {
    const char* name;
    int16_t start; // answer at the start, 5..54
    std::string keys;
};

struct RimParam {
    int radius;
    RimCase script;
};

void PrintTo(const RimParam& p, std::ostream* os) {
    *os << "radius " << p.radius << ", " << p.script.name;
}

class PieAdjustRim : public ProgramTest, public ::testing::WithParamInterface<RimParam> {};

// After every key every pixel inside the black circle is blue from 0 to the slice's angle and
// white beyond it, except within one pixel of the slice's two radii; the black circle itself is
// never repainted.
TEST_P(PieAdjustRim, SliceIsOneColourUpToTheBlackCircle) {
    const RimParam& p = GetParam();
    const int r = p.radius;
    const int cx = 300, cy = 250;
    OpenScreen();
    state.mode = Percent;

    // The black circle as the task drew it; where the starting slice's radius meets it, which
    // of the black pixels belong to the circle is left open.
    std::set<std::pair<int, int>> circle, open;
    std::size_t next = 0;
    int checked = 0;
    auto check = [&] {
        const int angle = PercentToAngle(state.answer);
        SCOPED_TRACE(testing::Message() << "after " << next << " keys, answer " << state.answer);
        if (next == 0) {
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    if (At(cx + dx, cy + dy) != 0 || std::hypot(dx, dy) < r - 1)
                        continue;
                    if (DistanceToRadius(dx, dy, angle, r) <= 1)
                        open.insert({dx, dy});
                    else if (DistanceToRadius(dx, dy, 0, r) > 1)
                        circle.insert({dx, dy});
                }
            ASSERT_GT(circle.size(), 5u * static_cast<std::size_t>(r));
        }
        int wrong = 0, repainted = 0;
        std::string first;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                if (int64_t(dx) * dx + int64_t(dy) * dy > int64_t(r) * r + r)
                    continue;
                const int c = At(cx + dx, cy + dy);
                if (circle.count({dx, dy})) {
                    repainted += c != 0;
                    continue;
                }
                if (open.count({dx, dy}))
                    continue;
                if (DistanceToRadius(dx, dy, 0, r) <= 1 || DistanceToRadius(dx, dy, angle, r) <= 1)
                    continue;
                const int expected = AngleOf(dx, dy) <= angle ? 1 : 15;
                if (c != expected) {
                    if (wrong++ == 0)
                        first = std::to_string(cx + dx) + "," + std::to_string(cy + dy) + " is " +
                                std::to_string(c);
                }
            }
        EXPECT_EQ(wrong, 0) << "first: " << first;
        EXPECT_EQ(repainted, 0) << "pixels of the black circle repainted";
        ++checked;
    };
    headless::SetKeySource([&]() -> std::string {
        check();
        if (next >= p.script.keys.size())
            return {};
        // An arrow is two codes typed together.
        std::size_t n = p.script.keys[next] == '\0' ? 2 : 1;
        std::string key = p.script.keys.substr(next, n);
        next += n;
        return key;
    });
    ASSERT_FALSE(
        RunTask(PieAdjustTask,
                {35, static_cast<int16_t>(r - 60), static_cast<int16_t>(p.script.start - 5)}, ""));
    EXPECT_EQ(next, p.script.keys.size());
    EXPECT_GT(checked, 11);
}

std::vector<RimParam> RimParams() {
    const RimCase scripts[] = {
        {"ElevenLeftFromFive", 5, Times(Left, 11)},
        {"ElevenRightFromFiftyFour", 54, Times(Right, 11)},
        {"AlternatingFromTwenty", 20,
         Times(Left + Right, 3) + Times(Left + Left + Right, 3) + Times(Up + Left + Down, 3)},
        {"AlternatingFromFiftyFour", 54,
         Times(Right + Left, 3) + Times(Right + Right + Left + Down, 4) + Times(Up + Right, 3)},
    };
    std::vector<RimParam> params;
    for (int r : {60, 61, 100, 128, 129})
        for (const RimCase& s : scripts)
            params.push_back({r, s});
    return params;
}

INSTANTIATE_TEST_SUITE_P(Scripts, PieAdjustRim, ::testing::ValuesIn(RimParams()),
                         [](const auto& info) {
                             return "Radius" + std::to_string(info.param.radius) +
                                    info.param.script.name;
                         });

// After ENTER the pupil's slice and the missing part stand side by side on the results screen:
// beyond the pupil's slice no blue is left, up to the black circle.
class PieAdjustResults : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(PieAdjustResults, NoBlueBeyondThePupilsSlice) {
    const int r = GetParam();
    const int cx = 300, cy = 250;
    OpenScreen();
    state.mode = Percent;
    // Target 90 %, the slice shrunk from 54 % to 1 %, then checked.
    ASSERT_TRUE(RunTask(PieAdjustTask, {80, static_cast<int16_t>(r - 60), 49},
                        Times(Right, 11) + Enter + "x"));
    ASSERT_EQ(state.answer, 1);
    const int angle = PercentToAngle(state.answer);
    int blue = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (At(cx + dx, cy + dy) == 1 && AngleOf(dx, dy) > angle &&
                DistanceToRadius(dx, dy, 0, r) > 1 && DistanceToRadius(dx, dy, angle, r) > 1)
                ++blue;
    EXPECT_EQ(blue, 0);
}

INSTANTIATE_TEST_SUITE_P(Radii, PieAdjustResults, ::testing::Values(60, 61, 100, 128, 129));

} // namespace
