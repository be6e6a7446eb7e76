// PieSlice: the disc, the sector, outline and fill, slices that share edges, the pie tasks'
// repair slices and clipping.
//
// The outline of a slice is its arc, the ring of the disc that the disc one pixel smaller leaves
// out, and its two radii, each a line from the centre: at every step of its longer axis the pixel
// nearest to it.
#include "assets/resources.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "tools/driver/program_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kOutline = 4;
constexpr int kFill = 1;
constexpr int kCx = 320;
constexpr int kCy = 240;
// Edge directions are integer vectors, a few millionths of a degree off the exact angle.
constexpr double kAngleTolerance = 1e-3;
// The same in pixels across a radius, for radii up to 1000.
constexpr double kOffsetTolerance = 1e-3;

using Screen = std::vector<uint8_t>;

void OpenScreen() {
    headless::FreshRun();
    ASSERT_TRUE(headless::OpenScreen());
}

Screen Snapshot() {
    return Screen(Framebuffer(), Framebuffer() + ScreenWidth * ScreenHeight);
}

uint8_t At(const Screen& s, int x, int y) {
    if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight)
        return 0;
    return s[static_cast<std::size_t>(y * ScreenWidth + x)];
}

struct Slice {
    int x, y, start, end, r;
};

std::ostream& operator<<(std::ostream& os, const Slice& s) {
    return os << "PieSlice(" << s.x << "," << s.y << "," << s.start << "," << s.end << "," << s.r
              << ")";
}

// One slice on a cleared screen.
Screen Render(const Slice& s, int outline = kOutline, int fill = kFill) {
    OpenScreen();
    SetColor(static_cast<int16_t>(outline));
    SetFillStyle(SolidFill, static_cast<int16_t>(fill));
    PieSlice(s.x, s.y, s.start, s.end, s.r);
    return Snapshot();
}

bool InDisc(int dx, int dy, int r) {
    return int64_t(dx) * dx + int64_t(dy) * dy <= int64_t(r) * r + r;
}

// Angle of the pixel offset, counter-clockwise from 3 o'clock (screen y grows downwards).
double AngleOf(int dx, int dy) {
    double a = std::atan2(-double(dy), double(dx)) * 180.0 / 3.14159265358979323846;
    return a < 0 ? a + 360 : a;
}

// Sweep of the slice in degrees, 360 for the whole disc.
double SweepOf(int start, int end) {
    if (end - start >= 360)
        return 360;
    return ((end - start) % 360 + 360) % 360;
}

// How far the angle lies counter-clockwise past the start, in [0, 360).
double PastStart(double angle, int start) {
    double rel = std::fmod(angle - start, 360.0);
    return rel < 0 ? rel + 360 : rel;
}

// The ring of the disc of radius r: its pixels outside the disc of radius r - 1.
bool InRing(int dx, int dy, int r) {
    return InDisc(dx, dy, r) && (r == 0 || !InDisc(dx, dy, r - 1));
}

enum class OnRadius { No, Yes, Unsure };

// Whether the pixel offset lies on the radius at the angle: not behind the centre along the
// radius's longer axis, and at most half a pixel from it across that axis. Within the tolerance
// of the integer directions the answer is left open.
OnRadius RadiusPixel(int dx, int dy, double degrees) {
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double px = dx, py = -double(dy);
    const bool xMajor = std::fabs(c) >= std::fabs(s);
    const double major = xMajor ? px : py, minor = xMajor ? py : px;
    const double dMajor = xMajor ? c : s, dMinor = xMajor ? s : c;
    if (major * dMajor < 0)
        return OnRadius::No;
    const double offset = std::fabs(minor - major * dMinor / dMajor);
    if (std::fabs(offset - 0.5) <= kOffsetTolerance)
        return OnRadius::Unsure;
    return offset < 0.5 ? OnRadius::Yes : OnRadius::No;
}

// The expected picture of the disc drawn whole: its ring in the outline colour.
Screen DiscPicture(int cx, int cy, int r) {
    Screen s(ScreenWidth * ScreenHeight, 0);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            int dx = x - cx, dy = y - cy;
            if (!InDisc(dx, dy, r))
                continue;
            s[static_cast<std::size_t>(y * ScreenWidth + x)] = InRing(dx, dy, r) ? kOutline : kFill;
        }
    return s;
}

int Differences(const Screen& a, const Screen& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// Rows of the picture around the centre: 'o' outline, 'f' fill, '.' background.
std::string Picture(const Screen& s, int cx, int cy, int x1, int y1, int x2, int y2) {
    std::string out;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            int c = At(s, cx + x, cy + y);
            out += c == kOutline ? 'o' : c == kFill ? 'f' : c == 0 ? '.' : '?';
        }
        out += '\n';
    }
    return out;
}

// The properties every slice that lies wholly on the screen has.
void ExpectSlice(const Slice& s, const Screen& img) {
    SCOPED_TRACE(testing::Message() << s);
    ASSERT_TRUE(s.x - s.r > 0 && s.x + s.r < ScreenWidth - 1 && s.y - s.r > 0 &&
                s.y + s.r < ScreenHeight - 1);
    const double sweep = SweepOf(s.start, s.end);
    int strays = 0, holes = 0, wrongColour = 0, wrongOutline = 0, inBox = 0;
    for (int y = s.y - s.r; y <= s.y + s.r; ++y)
        for (int x = s.x - s.r; x <= s.x + s.r; ++x) {
            const int dx = x - s.x, dy = y - s.y;
            const int c = At(img, x, y);
            const bool centre = dx == 0 && dy == 0;
            const double rel = PastStart(AngleOf(dx, dy), s.start);
            const OnRadius first = sweep == 360 ? OnRadius::No : RadiusPixel(dx, dy, s.start);
            const OnRadius second =
                sweep == 360 ? OnRadius::No : RadiusPixel(dx, dy, s.start + sweep);
            const bool unsure = first == OnRadius::Unsure || second == OnRadius::Unsure;
            const bool onRadius = first == OnRadius::Yes || second == OnRadius::Yes;
            if (c != 0) {
                ++inBox;
                wrongColour += c != kOutline && c != kFill;
                bool inAngle = sweep == 360 || centre || rel <= sweep + kAngleTolerance ||
                               rel >= 360 - kAngleTolerance;
                strays += !InDisc(dx, dy, s.r) || (!inAngle && !onRadius && !unsure);
                if (!unsure)
                    wrongOutline += (onRadius || InRing(dx, dy, s.r)) != (c == kOutline);
            } else if (InDisc(dx, dy, s.r)) {
                holes += onRadius;
                bool wellInside = sweep == 360 || centre ||
                                  (rel >= kAngleTolerance && rel <= sweep - kAngleTolerance);
                holes += wellInside;
            }
        }
    EXPECT_EQ(inBox, ScreenWidth * ScreenHeight - std::count(img.begin(), img.end(), 0))
        << "pixels outside the disc's bounding box";
    EXPECT_NE(At(img, s.x, s.y), 0) << "the centre belongs to every slice";
    EXPECT_EQ(wrongColour, 0) << "pixels in neither outline nor fill colour";
    EXPECT_EQ(strays, 0) << "pixels outside the disc, the angles and the radii";
    EXPECT_EQ(holes, 0) << "pixels of the sector or its radii left in the background";
    EXPECT_EQ(wrongOutline, 0) << "outline is not the arc's ring and the two radii";
}

TEST(PieSlice, WholeCircleIsTheDiscWithItsRingAsOutline) {
    const int radii[] = {0, 1, 2, 5, 60, 129, 200};
    const int sweeps[][2] = {{0, 360}, {90, 450}, {-30, 330}, {0, 720}};
    for (int r : radii)
        for (auto [start, end] : sweeps) {
            const Slice s{kCx, kCy, start, end, r};
            SCOPED_TRACE(testing::Message() << s);
            EXPECT_EQ(Differences(Render(s), DiscPicture(kCx, kCy, r)), 0);
        }
}

TEST(PieSlice, SmallSlicesPixelByPixel) {
    struct Case {
        Slice slice;
        int x1, y1, x2, y2; // the picture's window around the centre
        const char* picture;
    };
    const Case cases[] = {
        {{kCx, kCy, 0, 360, 2},
         -3,
         -3,
         3,
         3,
         ".......\n"
         "..ooo..\n"
         ".offfo.\n"
         ".offfo.\n"
         ".offfo.\n"
         "..ooo..\n"
         ".......\n"},
        {{kCx, kCy, 0, 90, 2},
         -1,
         -3,
         3,
         1,
         ".....\n"
         ".oo..\n"
         ".ofo.\n"
         ".ooo.\n"
         ".....\n"},
        {{kCx, kCy, 90, 180, 3},
         -4,
         -4,
         1,
         1,
         "......\n"
         "...oo.\n"
         "..ofo.\n"
         ".offo.\n"
         ".oooo.\n"
         "......\n"},
        {{kCx, kCy, 0, 360, 0},
         -1,
         -1,
         1,
         1,
         "...\n"
         ".o.\n"
         "...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slice);
        const Screen img = Render(c.slice);
        EXPECT_EQ(Picture(img, kCx, kCy, c.x1, c.y1, c.x2, c.y2), c.picture);
        const auto drawn = ScreenWidth * ScreenHeight - std::count(img.begin(), img.end(), 0);
        EXPECT_EQ(drawn, std::count_if(c.picture, c.picture + std::strlen(c.picture),
                                       [](char ch) { return ch == 'o' || ch == 'f'; }))
            << "pixels outside the window";
    }
}

// Start and end angles: quarters and halves, sweeps over 180, tiny sweeps, a single ray; ends
// before the start and angles outside 0..360; sweeps just under and over 180; narrow gaps that
// leave some rows near the centre with no pixel missing.
const int kSweeps[][2] = {
    {0, 90},    {90, 180},  {180, 270}, {270, 360}, {0, 180},  {180, 360}, {0, 270},
    {10, 350},  {19, 21},   {0, 1},     {359, 360}, {45, 135}, {37, 200},  {225, 315},
    {44, 46},   {89, 91},   {179, 182}, {0, 359},   {0, 360},  {30, 30},   {90, 90},
    {350, 10},  {300, 60},  {200, 37},  {181, 180}, {-3, 50},  {100, 363}, {37, 215},
    {100, 279}, {200, 381}, {85, 80},   {275, 271}, {2, 358},
};

TEST(PieSlice, SliceCoversItsSectorAndNothingElse) {
    for (int r : {1, 5, 60, 200})
        for (auto [start, end] : kSweeps) {
            const Slice s{kCx, kCy, start, end, r};
            ExpectSlice(s, Render(s));
        }
}

TEST(PieSlice, EqualFillAndOutlineColoursGiveTheSameSet) {
    for (auto [start, end] : kSweeps) {
        const Slice s{kCx, kCy, start, end, 60};
        SCOPED_TRACE(testing::Message() << s);
        const Screen twoColours = Render(s, kOutline, kFill);
        const Screen oneColour = Render(s, kOutline, kOutline);
        int mismatches = 0;
        for (std::size_t i = 0; i < oneColour.size(); ++i)
            mismatches += (oneColour[i] != 0) != (twoColours[i] != 0) ||
                          (oneColour[i] != 0 && oneColour[i] != kOutline);
        EXPECT_EQ(mismatches, 0);
    }
}

// Neighbouring slices overlap only on the radius they share.
TEST(PieSlice, SlicesThatAddUpTo360CoverTheDiscMeetingOnlyOnSharedEdges) {
    std::vector<std::vector<int>> partitions = {
        {0, 90, 180, 270, 360}, {0, 37, 200, 360}, {-3, 50, 120, 357},
        {350, 370, 710},        {0, 180, 360},
    };
    std::vector<int> degrees;
    for (int a = 0; a <= 360; ++a)
        degrees.push_back(a);
    partitions.push_back(degrees);

    for (int r : {60, 200})
        for (const std::vector<int>& edges : partitions) {
            SCOPED_TRACE(testing::Message() << "r " << r << ", " << edges.size() - 1
                                            << " slices from " << edges.front());
            std::vector<uint8_t> times(ScreenWidth * ScreenHeight, 0);
            for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
                const Screen img = Render({kCx, kCy, edges[i], edges[i + 1], r});
                for (std::size_t p = 0; p < img.size(); ++p)
                    times[p] += img[p] != 0;
            }
            int uncovered = 0, outside = 0, offEdge = 0;
            for (int y = 0; y < ScreenHeight; ++y)
                for (int x = 0; x < ScreenWidth; ++x) {
                    const int dx = x - kCx, dy = y - kCy;
                    const int n = times[static_cast<std::size_t>(y * ScreenWidth + x)];
                    if (!InDisc(dx, dy, r)) {
                        outside += n != 0;
                        continue;
                    }
                    uncovered += n == 0;
                    if (n < 2 || (dx == 0 && dy == 0))
                        continue;
                    int onEdges = 0;
                    bool unsure = false;
                    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
                        const OnRadius on = RadiusPixel(dx, dy, edges[i]);
                        onEdges += on == OnRadius::Yes;
                        unsure = unsure || on == OnRadius::Unsure;
                    }
                    offEdge += !unsure && n > 1 + onEdges;
                }
            EXPECT_EQ(uncovered, 0);
            EXPECT_EQ(outside, 0);
            EXPECT_EQ(offEdge, 0) << "pixels covered twice away from a shared edge";
        }
}

// The pie tasks draw a circle with a black outline once, then grow and shrink the blue part
// with slices one pixel smaller, overlapping the old edge by 3 degrees.
TEST(PieSlice, RepairSlicesInsideTheCircleNeverTouchItsOutline) {
    std::mt19937 rng(20240901);
    for (int r : {60, 129, 179}) {
        SCOPED_TRACE(testing::Message() << "radius " << r);
        const int cx = 300, cy = 250;
        OpenScreen();
        SetFillStyle(SolidFill, 15);
        Bar(0, 0, 639, 479);
        SetColor(0);
        PieSlice(cx, cy, 0, 360, r);
        int angle = 90;
        SetFillStyle(SolidFill, 1);
        PieSlice(cx, cy, 0, angle, r);
        const Screen before = Snapshot();

        std::vector<int> outline; // offsets of the circle's border pixels
        const Screen disc = DiscPicture(cx, cy, r);
        for (std::size_t i = 0; i < disc.size(); ++i)
            if (disc[i] == kOutline)
                outline.push_back(static_cast<int>(i));
        ASSERT_GT(outline.size(), 4u * static_cast<std::size_t>(r));
        for (int i : outline)
            ASSERT_EQ(before[static_cast<std::size_t>(i)], 0) << "circle outline is black";

        std::uniform_int_distribution<int> step(-40, 40);
        for (int move = 0; move < 300; ++move) {
            int previous = angle;
            angle = std::clamp(angle + step(rng), 0, 360);
            if (angle > previous) {
                SetColor(1);
                SetFillStyle(SolidFill, 1);
                PieSlice(cx, cy, previous - 3, angle, r - 1);
            }
            if (angle < previous) {
                SetColor(15);
                SetFillStyle(SolidFill, 15);
                PieSlice(cx, cy, angle, previous + 3, r - 1);
            }
            int touched = 0;
            for (int i : outline)
                touched += Framebuffer()[i] != 0;
            ASSERT_EQ(touched, 0) << "after a move from " << previous << " to " << angle;
        }
        const Screen after = Snapshot();
        int changedOutside = 0;
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x)
                if (!InDisc(x - cx, y - cy, r - 1))
                    changedOutside += At(before, x, y) != At(after, x, y);
        EXPECT_EQ(changedOutside, 0);
    }
}

// What the pie tasks rely on when they grow a slice from 3 degrees before its old end, or
// shrink it to 3 degrees past it: the new slice, one pixel smaller, covers the old radius there
// right into the centre.
TEST(PieSlice, ASliceThreeDegreesWiderCoversTheRadiusAtEitherEnd) {
    for (int r : {60, 129, 200})
        for (int a = 0; a < 360; ++a) {
            SCOPED_TRACE(testing::Message() << "radius " << r << ", angle " << a);
            const Screen radius = Render({kCx, kCy, a, a, r}); // the radius alone
            const Screen grown = Render({kCx, kCy, a - 3, a + 20, r - 1});
            const Screen shrunk = Render({kCx, kCy, a - 20, a + 3, r - 1});
            int onRadius = 0, uncovered = 0;
            for (int y = kCy - r; y <= kCy + r; ++y)
                for (int x = kCx - r; x <= kCx + r; ++x) {
                    if (At(radius, x, y) == 0 || !InDisc(x - kCx, y - kCy, r - 1))
                        continue;
                    ++onRadius;
                    uncovered += At(grown, x, y) == 0;
                    uncovered += At(shrunk, x, y) == 0;
                }
            EXPECT_GE(onRadius, r * 7 / 10); // one pixel per step of the longer axis
            ASSERT_EQ(uncovered, 0);
        }
}

TEST(PieSlice, RadiusZeroIsTheCentrePixelInTheOutlineColour) {
    const int sweeps[][2] = {{0, 360}, {10, 20}, {200, 100}, {90, 90}, {-5, 5}};
    for (auto [start, end] : sweeps) {
        const Slice s{100, 50, start, end, 0};
        SCOPED_TRACE(testing::Message() << s);
        const Screen img = Render(s);
        EXPECT_EQ(At(img, 100, 50), kOutline);
        EXPECT_EQ(ScreenWidth * ScreenHeight - std::count(img.begin(), img.end(), 0), 1);
    }
}

TEST(PieSlice, ClippedSliceIsTheVisiblePartOfTheWholeOne) {
    struct Shape {
        int start, end, r;
    };
    const Shape shapes[] = {{0, 360, 60}, {30, 250, 200}, {200, 37, 60}, {80, 100, 200}};
    const int centres[][2] = {{0, 0},       {639, 479},  {639, 0},       {0, 479},
                              {-50, 240},   {700, 240},  {320, -100},    {320, 560},
                              {-150, -150}, {5, 240},    {320, 474},     {-59, 300},
                              {-1000, 240}, {320, 5000}, {-5000, -5000}, {2000, 2000}};
    for (Shape shape : shapes) {
        const Screen whole = Render({kCx, kCy, shape.start, shape.end, shape.r});
        for (auto [x, y] : centres) {
            const Slice s{x, y, shape.start, shape.end, shape.r};
            SCOPED_TRACE(testing::Message() << s);
            const Screen img = Render(s);
            int wrong = 0;
            for (int py = 0; py < ScreenHeight; ++py)
                for (int px = 0; px < ScreenWidth; ++px)
                    wrong += At(img, px, py) != At(whole, px - x + kCx, py - y + kCy);
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(PieSlice, RadiusLargerThanTheScreen) {
    // Every pixel lies in the disc; only the two edges of the quarter are its border.
    const Screen img = Render({kCx, kCy, 0, 90, 1000});
    int wrong = 0;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            int expected = 0;
            if (x >= kCx && y <= kCy)
                expected = x == kCx || y == kCy ? kOutline : kFill;
            wrong += At(img, x, y) != expected;
        }
    EXPECT_EQ(wrong, 0);

    const Screen whole = Render({kCx, kCy, 0, 360, 1000});
    EXPECT_EQ(std::count(whole.begin(), whole.end(), kFill), ScreenWidth * ScreenHeight);
}

} // namespace
