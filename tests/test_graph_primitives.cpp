// The pixel contracts of the drawing primitives, the graphics' error handling and the
// present-on-poll logic, on the headless backend.
#include "assets/resources.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "tools/driver/program_driver.h"
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Checks drawing calls by reading back the headless framebuffer, the exit code, the console text
// or the count of presents. The pixel tests compare the whole screen with a rectangle, an ideal
// line or a reference drawing, so stray pixels are caught as well as absent ones. They share one
// global screen: the fixture opens it before each test, and loops open it again for each case and
// then set their colours anew. The error tests manage opening and resetting themselves, because
// they need the graphics closed. The presenting tests script keys and follow the present count
// through KeyPressed and ReadKey.
void OpenScreen() {
    headless::FreshRun();
    ASSERT_TRUE(headless::OpenScreen());
}

struct Point {
    int x;
    int y;
    // Lets whole pixel lists be compared with EXPECT_EQ.
    bool operator==(const Point&) const = default;
};

// Collects row by row from the top left, so two drawings that cover the same pixels give equal
// lists whatever order they were drawn in.
std::vector<Point> PixelsOfColor(int c) {
    std::vector<Point> out;
    const uint8_t* fb = Framebuffer();
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (fb[y * ScreenWidth + x] == c)
                out.push_back({x, y});
    return out;
}

// Pixels painted in colour 0 are not counted, so tests that rely on this draw in other colours.
int NonBackground() {
    const uint8_t* fb = Framebuffer();
    return static_cast<int>(
        std::count_if(fb, fb + ScreenWidth * ScreenHeight, [](uint8_t p) { return p != 0; }));
}

struct Rect {
    // Both corners belong to the rectangle. MismatchesAgainst needs them in ascending order; the
    // bar cases also use the type for corners in any order.
    int x1, y1, x2, y2;
};

// Pixels of the whole screen that differ from "colour c inside r, background elsewhere".
// An empty r (x1 > x2) expects an untouched screen.
int MismatchesAgainst(Rect r, int c) {
    int bad = 0;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            // With the empty rectangle {1, 0, 0, 0} no x is both at least 1 and at most 0, so each
            // pixel is expected to be background.
            bool inside = x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
            if (GetPixel(x, y) != (inside ? c : 0))
                ++bad;
        }
    return bad;
}

// Opens the screen before each test and resets the backend after it, so neither pixels, scripted
// keys nor the present count carry over.
class GraphPrimitives : public ::testing::Test {
  protected:
    void SetUp() override { OpenScreen(); }
    void TearDown() override { headless::Reset(); }
};

// --- Bar ----------------------------------------------------------------------------------

TEST_F(GraphPrimitives, BarFillsBothCornersInclusiveInAnyOrder) {
    // The same two corners in their four possible orders; each must give the rectangle from
    // (10,20) to (30,25).
    const Rect orders[] = {{10, 20, 30, 25}, {30, 20, 10, 25}, {10, 25, 30, 20}, {30, 25, 10, 20}};
    for (Rect r : orders) {
        SCOPED_TRACE(testing::Message() << r.x1 << "," << r.y1 << " " << r.x2 << "," << r.y2);
        OpenScreen();
        SetFillStyle(SolidFill, 6);
        Bar(r.x1, r.y1, r.x2, r.y2);
        EXPECT_EQ(MismatchesAgainst({10, 20, 30, 25}, 6), 0);
        // Inclusive corners give 30-10+1 = 21 columns and 25-20+1 = 6 rows; a bar that left out
        // its last column or row would give fewer.
        EXPECT_EQ(PixelsOfColor(6).size(), 21u * 6u);
    }
}

TEST_F(GraphPrimitives, BarDrawsNoOutlineAndKeepsThePosition) {
    // A colour unlike the fill, so that an outline drawn in the drawing colour would show up in
    // the search for colour 4.
    SetColor(4);
    SetFillStyle(SolidFill, 2);
    MoveTo(7, 9);
    Bar(100, 100, 140, 130);
    EXPECT_EQ(MismatchesAgainst({100, 100, 140, 130}, 2), 0);
    EXPECT_TRUE(PixelsOfColor(4).empty());
    EXPECT_EQ(GetX(), 7);
    EXPECT_EQ(GetY(), 9);
}

TEST_F(GraphPrimitives, BarSinglePixelAndSingleRow) {
    SetFillStyle(SolidFill, 3);
    Bar(50, 60, 50, 60);
    EXPECT_EQ(MismatchesAgainst({50, 60, 50, 60}, 3), 0);
    OpenScreen();
    SetFillStyle(SolidFill, 3);
    // Reversed in x and one row high: the height must come out as one row, not zero, when both y
    // are equal.
    Bar(80, 7, 20, 7);
    EXPECT_EQ(MismatchesAgainst({20, 7, 80, 7}, 3), 0);
}

TEST_F(GraphPrimitives, BarClipsAtEveryEdgeWithoutWrapping) {
    struct Case {
        Rect bar;
        Rect visible; // x1 > x2: nothing visible
    };
    // The framebuffer is one run of rows, so an unclipped x of 640 would land in column 0 of the
    // row below. Comparing the whole screen with the visible part catches such a spill. Bars that
    // miss the screen use an empty rectangle.
    const Case cases[] = {
        {{-10, 100, 5, 110}, {0, 100, 5, 110}},       // left
        {{630, 100, 650, 110}, {630, 100, 639, 110}}, // right: no spill into the next row
        {{100, -20, 120, 3}, {100, 0, 120, 3}},       // top
        {{100, 470, 120, 500}, {100, 470, 120, 479}}, // bottom
        {{-5, -5, 3, 3}, {0, 0, 3, 3}},               // corner
        {{636, 476, 700, 600}, {636, 476, 639, 479}}, // opposite corner
        {{0, 0, 640, 480}, {0, 0, 639, 479}},         // the screen exactly
        {{-100, -100, 1000, 1000}, {0, 0, 639, 479}}, // larger than the screen
        {{0, 0, 639, 479}, {0, 0, 639, 479}},         // full screen
        {{640, 0, 900, 479}, {1, 0, 0, 0}},           // right of the screen
        {{-200, 0, -1, 479}, {1, 0, 0, 0}},           // left of the screen
        {{0, 480, 639, 700}, {1, 0, 0, 0}},           // below
        {{0, -300, 639, -1}, {1, 0, 0, 0}},           // above
        {{-5000, -5000, -4000, -4000}, {1, 0, 0, 0}}, // far away
        {{5000, 5000, 4000, 4000}, {1, 0, 0, 0}},     // far away, reversed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Bar(" << c.bar.x1 << "," << c.bar.y1 << "," << c.bar.x2
                                        << "," << c.bar.y2 << ")");
        OpenScreen();
        SetFillStyle(SolidFill, 9);
        Bar(c.bar.x1, c.bar.y1, c.bar.x2, c.bar.y2);
        EXPECT_EQ(MismatchesAgainst(c.visible, 9), 0);
    }
}

TEST_F(GraphPrimitives, BarInEmptyPatternClearsToBackground) {
    SetFillStyle(SolidFill, 12);
    Bar(0, 0, 639, 479);
    SetFillStyle(0, 12);
    Bar(10, 10, 20, 20);
    // The bar writes 0 over its 11 by 11 pixels although the fill colour is 12; an empty pattern
    // paints, it does not skip.
    EXPECT_EQ(PixelsOfColor(0).size(), 11u * 11u);
    EXPECT_EQ(GetPixel(10, 10), 0);
    // The first column right of the bar keeps the old fill, so the clearing stops at the corner.
    EXPECT_EQ(GetPixel(21, 10), 12);
}

// --- PutPixel ------------------------------------------------------------------------------

TEST_F(GraphPrimitives, PutPixelUsesItsOwnColourNotTheDrawingColour) {
    SetColor(4);
    PutPixel(3, 4, 9);
    PutPixel(639, 479, 0x1A); // only the low four bits count
    EXPECT_EQ(GetPixel(3, 4), 9);
    EXPECT_EQ(GetPixel(639, 479), 0xA);
    EXPECT_EQ(NonBackground(), 2);
    EXPECT_EQ(GetColor(), 4);
}

TEST_F(GraphPrimitives, PutPixelOutsideTheScreenTouchesNothing) {
    // Several of these would still fall inside the buffer if only the computed index were checked:
    // (640,0) would be pixel (0,1), and (-640,1) gives index 0. Each coordinate has to be checked
    // by itself.
    const Point outside[] = {{-1, 0},    {640, 0},   {0, -1},   {0, 480},   {-1, -1},
                             {640, 479}, {639, 480}, {-640, 1}, {100000, 5}};
    for (Point p : outside)
        PutPixel(p.x, p.y, 7);
    EXPECT_EQ(NonBackground(), 0);
}

// --- Line ----------------------------------------------------------------------------------

struct Segment {
    // The order of the ends matters here: it is the direction of drawing, and the reversed cases
    // depend on it.
    int x1, y1, x2, y2;
};

// What every line must satisfy: both end pixels (where visible), exactly one pixel per step of
// the longer axis, each within half a pixel of the ideal line, and nothing else on the screen.
void ExpectLinePixels(Segment s, int c) {
    const std::vector<Point> pixels = PixelsOfColor(c);
    // Equal counts mean that nothing on the screen has a colour other than c or the background.
    EXPECT_EQ(static_cast<int>(pixels.size()), NonBackground()) << "other colours drawn";
    const int dx = s.x2 - s.x1;
    const int dy = s.y2 - s.y1;
    // A tie, as at 45 degrees, counts as x-major, and so does a single point.
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    auto visible = [](int x, int y) {
        return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
    };
    if (visible(s.x1, s.y1)) {
        EXPECT_EQ(GetPixel(s.x1, s.y1), c) << "first end pixel";
    }
    if (visible(s.x2, s.y2)) {
        EXPECT_EQ(GetPixel(s.x2, s.y2), c) << "last end pixel";
    }

    // Minor coordinate of the ideal line at major coordinate m.
    auto ideal = [&](int m) {
        // A single point has no slope; returning early avoids dividing zero by zero. In other
        // cases the longer axis has a nonzero difference, so the division below is sound.
        if (dx == 0 && dy == 0)
            return double(xMajor ? s.y1 : s.x1);
        // Worked out in double so that nothing is cut off: on the line (10,200) to (60,203), m =
        // 35 gives 200 + 25*3/50 = 201.5, and a pixel in row 201 or 202 is accepted.
        return xMajor ? s.y1 + double(m - s.x1) * dy / dx : s.x1 + double(m - s.y1) * dx / dy;
    };
    // Sorted, so that a line drawn backwards has the same range of steps.
    const int lo = xMajor ? std::min(s.x1, s.x2) : std::min(s.y1, s.y2);
    const int hi = xMajor ? std::max(s.x1, s.x2) : std::max(s.y1, s.y2);
    const int minorLimit = xMajor ? ScreenHeight : ScreenWidth;
    const int majorLimit = xMajor ? ScreenWidth : ScreenHeight;
    // Pixels counted by major coordinate. A step without a pixel reads as 0 from the map and fails
    // the check for exactly one.
    std::map<int, int> perStep;
    for (Point p : pixels) {
        int major = xMajor ? p.x : p.y;
        int minor = xMajor ? p.y : p.x;
        ++perStep[major];
        EXPECT_GE(major, lo);
        EXPECT_LE(major, hi);
        // The small allowance keeps an exact tie of half a pixel from failing on floating-point
        // rounding.
        EXPECT_LE(std::abs(minor - ideal(major)), 0.5 + 1e-9) << "at " << p.x << "," << p.y;
    }
    // Limited to the steps on the screen: for x from -100000 to 100000 that leaves 0 to 639.
    for (int m = std::max(lo, 0); m <= std::min(hi, majorLimit - 1); ++m) {
        double v = ideal(m);
        // On a y limit of 480 this skips ideal values below 1 and above 478, where rounding
        // decides whether the pixel is visible. Pixels that were drawn there have still been
        // checked for distance above.
        if (v < 1 || v > minorLimit - 2)
            continue; // the pixel of this step may lie just off the screen
        EXPECT_EQ(perStep[m], 1) << "step " << m;
    }
}

// All of these lie fully on the screen, which the exact pixel count in the test below relies on.
// Reversed pairs are there because the choice of direction can change the stepping.
const Segment kLines[] = {
    {10, 10, 50, 10},                                             // horizontal
    {50, 12, 10, 12},                                             // horizontal, reversed
    {20, 5, 20, 60},                                              // vertical
    {22, 60, 22, 5},                                              // vertical, reversed
    {10, 10, 40, 40},                                             // 45 degrees
    {40, 10, 10, 40},                                             // 45 degrees, rising
    {70, 70, 40, 40},                                             // 45 degrees, reversed
    {10, 100, 13, 140},                                           // steep
    {13, 140, 10, 100},                                           // steep, reversed
    {10, 200, 60, 203},                                           // shallow
    {60, 203, 10, 200},                                           // shallow, reversed
    {300, 300, 301, 302}, {100, 300, 203, 250}, {20, 20, 20, 20}, // a single point
    {0, 0, 639, 479},                                             // corner to corner
    {639, 0, 0, 479},
};

TEST_F(GraphPrimitives, LineHasBothEndsAndOnePixelPerStep) {
    for (Segment s : kLines) {
        SCOPED_TRACE(testing::Message()
                     << "Line(" << s.x1 << "," << s.y1 << "," << s.x2 << "," << s.y2 << ")");
        OpenScreen();
        SetColor(5);
        Line(s.x1, s.y1, s.x2, s.y2);
        ExpectLinePixels(s, 5);
        // The longer axis sets the count: (10,100) to (13,140) has 40 steps and 41 pixels, and the
        // single point has 0 steps and 1 pixel.
        const int steps = std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1));
        EXPECT_EQ(static_cast<int>(PixelsOfColor(5).size()), steps + 1);
    }
}

TEST_F(GraphPrimitives, LineAt45DegreesIsTheExactDiagonal) {
    SetColor(2);
    Line(10, 10, 40, 40);
    for (Point p : PixelsOfColor(2))
        EXPECT_EQ(p.x, p.y);
    // 40-10+1 pixels. The count is needed because the loop above would also pass on an empty
    // screen.
    EXPECT_EQ(PixelsOfColor(2).size(), 31u);
}

TEST_F(GraphPrimitives, LineUsesTheDrawingColourAndKeepsThePosition) {
    SetColor(5);
    SetFillStyle(SolidFill, 3);
    MoveTo(1, 2);
    Line(100, 100, 200, 150);
    EXPECT_EQ(GetX(), 1);
    EXPECT_EQ(GetY(), 2);
    // The x difference of 100 is the longer one, so 101 pixels; the fill colour 3 set above must
    // not appear.
    EXPECT_EQ(PixelsOfColor(5).size(), 101u);
    EXPECT_TRUE(PixelsOfColor(3).empty());
}

TEST_F(GraphPrimitives, LineFromFarOffScreenDrawsOnlyItsVisiblePart) {
    // Some ends lie beyond the 16-bit range, so coordinates narrowed on the way would put the line
    // somewhere else.
    const Segment lines[] = {
        {-100000, 240, 100000, 240}, // across the whole screen
        {320, -50000, 320, 50000},   // down the whole screen
        {-1000, -1000, 1000, 1000},  // the diagonal through the corner
        {-2000, -1000, 2000, 1000},  // shallow
        {2000, 1000, -2000, -1000},  // shallow, reversed
        {-300, 900, 200, -3000},     // steep
        {-700, 100, 900, 300},       // both ends outside
        {-100, -50, 900, -10},       // passes above the screen
        {-10, 1000, -10, -1000},     // left of the screen
        {600, -100, 700, 60},        // clips the top right corner
    };
    for (Segment s : lines) {
        SCOPED_TRACE(testing::Message()
                     << "Line(" << s.x1 << "," << s.y1 << "," << s.x2 << "," << s.y2 << ")");
        OpenScreen();
        SetColor(14);
        Line(s.x1, s.y1, s.x2, s.y2);
        ExpectLinePixels(s, 14);
    }
    OpenScreen();
    SetColor(14);
    Line(-100000, 240, 100000, 240);
    // A stricter check than the general one: the horizontal line must fill row 240 from edge to
    // edge and nothing more.
    EXPECT_EQ(MismatchesAgainst({0, 240, 639, 240}, 14), 0);
    OpenScreen();
    SetColor(14);
    // Neither line meets the screen: the first gets no lower than row -10, the second stays in
    // column -10.
    Line(-100, -50, 900, -10);
    Line(-10, 1000, -10, -1000);
    EXPECT_EQ(NonBackground(), 0);
}

// --- current position ----------------------------------------------------------------------

TEST_F(GraphPrimitives, MoveToOnlySetsThePosition) {
    SetColor(15);
    MoveTo(100, 200);
    MoveTo(-50, 9000); // far off the screen is a valid position
    EXPECT_EQ(GetX(), -50);
    EXPECT_EQ(GetY(), 9000);
    EXPECT_EQ(NonBackground(), 0);
}

TEST_F(GraphPrimitives, LineToAndLineRelDrawTheLineAndMoveThePosition) {
    struct Step {
        bool relative;
        int x, y;       // target, or offset when relative
        // Written out by hand rather than computed, so the test does not repeat the arithmetic it
        // checks.
        int endX, endY; // position afterwards
    };
    // Each step starts where the last one ended: (10,10), (30,20), then 5,-7 further to (35,13),
    // then -35,40 further to (0,53). Two steps of length zero follow and must still paint their
    // one pixel.
    const Step path[] = {
        {false, 30, 20, 30, 20}, {true, 5, -7, 35, 13}, {true, -35, 40, 0, 53},
        {false, 0, 53, 0, 53},   {true, 0, 0, 0, 53},   {false, 200, 100, 200, 100},
    };
    SetColor(7);
    MoveTo(10, 10);
    int fromX = 10, fromY = 10;
    for (const Step& s : path) {
        SCOPED_TRACE(testing::Message()
                     << (s.relative ? "LineRel(" : "LineTo(") << s.x << "," << s.y << ")");
        // The same segment drawn by Line on a fresh screen is the reference.
        OpenScreen();
        SetColor(7);
        Line(fromX, fromY, s.endX, s.endY);
        const std::vector<Point> expected = PixelsOfColor(7);

        // Cleared again, so that pixels of the reference cannot hide ones the call under test left
        // out.
        OpenScreen();
        SetColor(7);
        // Set from the expected end of the previous step, so a wrong position in one step does not
        // spread to the next.
        MoveTo(fromX, fromY);
        if (s.relative)
            LineRel(s.x, s.y);
        else
            LineTo(s.x, s.y);
        EXPECT_EQ(GetX(), s.endX);
        EXPECT_EQ(GetY(), s.endY);
        EXPECT_EQ(GetPixel(fromX, fromY), 7);
        EXPECT_EQ(GetPixel(s.endX, s.endY), 7);
        EXPECT_EQ(PixelsOfColor(7), expected);
        fromX = s.endX;
        fromY = s.endY;
    }
}

// --- errors --------------------------------------------------------------------------------

const char* const kNotInitialized = "BGI Error: Graphics not initialized (use InitGraph)\n";

struct Call {
    const char* name;
    std::function<void()> run;
};

// The list is built on the first call and kept for the program's life, so the returned reference
// stays valid.
const std::vector<Call>& DrawingCalls() {
    static const std::vector<Call> calls = {
        {"Bar", [] { Bar(0, 0, 10, 10); }},
        {"PutPixel", [] { PutPixel(1, 1, 3); }},
        {"Line", [] { Line(0, 0, 5, 5); }},
        {"LineTo", [] { LineTo(5, 5); }},
        {"LineRel", [] { LineRel(5, 5); }},
        {"MoveTo", [] { MoveTo(5, 5); }},
        {"PieSlice", [] { PieSlice(100, 100, 0, 90, 20); }},
        {"OutTextXY", [] { OutTextXY(10, 10, "abc"); }},
        {"OutText", [] { OutText("abc"); }},
        {"SetColor", [] { SetColor(3); }},
        {"SetFillStyle", [] { SetFillStyle(SolidFill, 3); }},
        {"SetTextStyle", [] { SetTextStyle(1, HorizDir, 4); }},
    };
    return calls;
}

// Runs the call and returns the exit code it ended the program with, or -1 if it returned.
int HaltCodeOf(const std::function<void()>& run) {
    // The headless backend reports a halt as an exception, which lets the test process go on and
    // look at the exit code.
    try {
        run();
    } catch (const headless::ProgramHalted& halted) {
        return halted.code;
    }
    // Differs from the exit code 1 the tests expect, so a call that simply returns fails the
    // comparison.
    return -1;
}

TEST(GraphErrors, DrawingWithoutGraphicsEndsTheProgram) {
    for (const Call& call : DrawingCalls()) {
        SCOPED_TRACE(call.name);
        // Gives each call a closed screen and an empty console, so that the text compared below is
        // the message of that call alone.
        headless::Reset();
        EXPECT_EQ(HaltCodeOf(call.run), 1);
        EXPECT_EQ(headless::ConsoleOutput(), kNotInitialized);
    }
}

TEST(GraphErrors, DrawingAfterCloseGraphEndsTheProgram) {
    OpenScreen();
    CloseGraph();
    EXPECT_FALSE(GraphicsOpen());
    EXPECT_EQ(HaltCodeOf([] { Bar(0, 0, 1, 1); }), 1);
    EXPECT_EQ(headless::ConsoleOutput(), kNotInitialized);
    headless::Reset();
}

TEST(GraphErrors, SpoiledDriverDescriptorIsRejected) {
    // The cases spoil copies of this vector, so the built-in descriptor stays usable for the other
    // tests.
    const std::vector<unsigned char> good(EgaVgaDriver, EgaVgaDriver + EgaVgaDriverSize);
    struct Spoil {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> apply;
    };
    const Spoil spoils[] = {
        {"first byte", [](auto& d) { d[0] ^= 0x20; }},
        {"width digit", [](auto& d) { d[7] = '7'; }},
        {"last digit", [](auto& d) { d[EgaVgaDriverSize - 2] = '5'; }},
        {"cut short", [](auto& d) { d.resize(d.size() - 4); }},
        {"extra text",
         [](auto& d) {
             // Inserted before the final byte, so the ending stays the same and just the text and
             // length differ.
             d.insert(d.end() - 1, {' ', '2'});
         }},
        {"zeroed", [](auto& d) { std::fill(d.begin(), d.end(), 0); }},
    };
    for (const Spoil& spoil : spoils) {
        SCOPED_TRACE(spoil.what);
        headless::Reset();
        std::vector<unsigned char> copy = good;
        spoil.apply(copy);
        // The size is that of the spoiled copy, so the shortened and lengthened cases also pass a
        // different length.
        EXPECT_EQ(RegisterBGIdriver(copy.data(), copy.size()), grInvalidDriver);
        EXPECT_EQ(GraphResult(), grInvalidDriver);
        EXPECT_EQ(GraphResult(), grOk) << "reading the result resets it";
    }
    headless::Reset();
    EXPECT_EQ(RegisterBGIdriver(nullptr, 0), grInvalidDriver);
    headless::Reset();
    // Shows that the rejections above come from the changed bytes and not from passing a copy at
    // another address.
    EXPECT_GE(RegisterBGIdriver(good.data(), good.size()), 0) << "the unspoiled copy is usable";
    EXPECT_EQ(GraphResult(), grOk);
    EXPECT_EQ(GraphErrorMsg(grInvalidDriver), "Invalid device driver file ()");
    headless::Reset();
}

TEST(GraphErrors, FailedInitGraphLeavesTheGraphicsClosed) {
    const Call firstCalls[] = {
        {"SetTextStyle", [] { SetTextStyle(1, HorizDir, 4); }},
        {"Bar", [] { Bar(0, 0, 10, 10); }},
    };
    for (const Call& call : firstCalls) {
        SCOPED_TRACE(call.name);
        headless::Reset();
        // With a usable driver registered, the failure below comes from the opening that
        // FailNextOpen arranges and not from a missing driver.
        ASSERT_GE(RegisterBGIdriver(EgaVgaDriver, EgaVgaDriverSize), 0);
        headless::FailNextOpen();
        int16_t driver = 9;
        int16_t mode = 2;
        InitGraph(driver, mode, "");
        EXPECT_FALSE(GraphicsOpen());
        EXPECT_EQ(headless::ConsoleOutput(), "") << "InitGraph itself reports nothing";
        EXPECT_EQ(GraphResult(), grNotDetected);
        // The error was already read, and so cleared, by GraphResult above; the call still halts
        // because the graphics are closed.
        EXPECT_EQ(HaltCodeOf(call.run), 1);
        EXPECT_EQ(headless::ConsoleOutput(), kNotInitialized);
    }
    headless::Reset();
}

// --- presenting ----------------------------------------------------------------------------

TEST_F(GraphPrimitives, KeyPressedPresentsOnlyAfterSomethingWasDrawn) {
    // A poll that follows new drawing shows it and returns false; the next poll, with nothing new,
    // waits and takes a scripted key for ReadKey to return. The steps below go through that cycle
    // three times, one key each.
    headless::ScriptKeys("abc");
    EXPECT_EQ(headless::PresentCount(), 0);
    EXPECT_FALSE(KeyPressed()); // the cleared screen of InitGraph is new
    EXPECT_EQ(headless::PresentCount(), 1);

    EXPECT_TRUE(KeyPressed()); // a waiting poll: nothing new to show
    EXPECT_EQ(headless::PresentCount(), 1);
    EXPECT_EQ(ReadKey(), 'a');

    PutPixel(1, 1, 3);
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(headless::PresentCount(), 2);

    // None of these three calls changes a pixel, so the poll after them has to count as a waiting
    // one.
    MoveTo(5, 5);
    SetColor(4);
    SetFillStyle(SolidFill, 2);
    EXPECT_EQ(GetPixel(1, 1), 3);
    EXPECT_TRUE(KeyPressed()); // settings and reads are not drawing
    EXPECT_EQ(headless::PresentCount(), 2);
    EXPECT_EQ(ReadKey(), 'b');

    Bar(10, 10, 20, 20);
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(headless::PresentCount(), 3);
    EXPECT_TRUE(KeyPressed()); // the next poll waits and gets 'c'; the frame is already shown
    EXPECT_EQ(headless::PresentCount(), 3);
}

TEST_F(GraphPrimitives, DrawingThatTouchesNoPixelDoesNotPresent) {
    // The order matters: LineTo goes from (-10,-10) to (-10,2000), and LineRel continues from
    // there to (-10,2300), so both stay left of the screen.
    const Call offScreen[] = {
        {"Bar", [] { Bar(700, 10, 800, 20); }},
        {"PutPixel", [] { PutPixel(-1, 5, 3); }},
        {"Line", [] { Line(-100, -50, 900, -10); }},
        {"LineTo", [] { LineTo(-10, 2000); }},
        {"LineRel", [] { LineRel(0, 300); }},
        {"PieSlice", [] { PieSlice(-1000, 240, 0, 360, 60); }},
        {"MoveTo", [] { MoveTo(100, 100); }},
    };
    // One key for the ReadKey that shows the cleared screen and one for each call in the list,
    // eight in all.
    headless::ScriptKeys(std::string(std::size(offScreen) + 1, 'k'));
    MoveTo(-10, -10);
    EXPECT_EQ(ReadKey(), 'k'); // shows the cleared screen
    for (const Call& call : offScreen) {
        SCOPED_TRACE(call.name);
        // Taken after the cleared screen was shown, so any increase would be due to the call
        // itself.
        const int presents = headless::PresentCount();
        call.run();
        // Both ways of presenting are tried, first the poll and then the read; neither may show a
        // frame.
        EXPECT_FALSE(KeyPressed());
        EXPECT_EQ(ReadKey(), 'k');
        EXPECT_EQ(headless::PresentCount(), presents);
    }
    EXPECT_EQ(NonBackground(), 0);
}

TEST_F(GraphPrimitives, KeyPressedWithAKeyWaitingDoesNotPresent) {
    // A typed-ahead key is there at once, while scripted keys arrive when the program waits. So
    // the poll returns true straight away and the drawn line stays pending.
    headless::TypeAhead("x");
    Line(0, 0, 10, 10);
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(headless::PresentCount(), 0);
    EXPECT_EQ(ReadKey(), 'x');
    // Reading a key that is already there involves no wait, so the line is still not shown.
    EXPECT_EQ(headless::PresentCount(), 0);
    EXPECT_FALSE(KeyPressed()); // now nothing waits: the line is shown
    EXPECT_EQ(headless::PresentCount(), 1);
}

TEST_F(GraphPrimitives, ReadKeyPresentsBeforeWaiting) {
    // No KeyPressed comes first here, so ReadKey itself has to show the cleared screen; the second
    // read finds nothing new and leaves the count at 1.
    headless::ScriptKeys("ab");
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_EQ(headless::PresentCount(), 1);
    EXPECT_EQ(ReadKey(), 'b'); // nothing drawn since
    EXPECT_EQ(headless::PresentCount(), 1);
}

} // namespace
