// The rows the drawing layer hands to the backend at a present: every drawing operation marks
// exactly the rows it writes, so that a backend that looks only at those rows shows the frame.
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "tools/driver/program_driver.h"
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Draws on the headless backend, provokes a present by waiting for a scripted key, and checks the
// DrawnRows handed over. The parameterised test compares two independently built sets: the rows
// flagged in DrawnRows, and the rows whose bytes differ between a framebuffer copy taken before
// the drawing and the framebuffer afterwards. That needs a fixed order: paint the background,
// present it so that no row is pending, copy, draw, present, compare. The two plain tests cover
// the present after an opening and the emptying of the rows by a present. The backend's state is
// global, so tests begin with a fresh run and end with a reset.
std::set<int> Marked(const DrawnRows& drawn) {
    std::set<int> rows;
    for (int y = 0; y < ScreenHeight; ++y)
        if (drawn.row[y])
            rows.insert(y);
    return rows;
}

std::set<int> RowsThatDiffer(const std::vector<uint8_t>& before, const uint8_t* after) {
    std::set<int> rows;
    for (int y = 0; y < ScreenHeight; ++y)
        if (std::memcmp(before.data() + y * ScreenWidth, after + y * ScreenWidth, ScreenWidth) != 0)
            rows.insert(y);
    return rows;
}

// Written to a stream: GCC 12 at -O3 warns of an overlap in a string's += of a temporary.
std::string Describe(const std::set<int>& rows) {
    std::ostringstream text;
    int shown = 0;
    for (int y : rows) {
        // The count is compared before it is raised, so twelve rows are written in full; a set of
        // 141 rows gives twelve numbers and then " ... (141 rows)".
        if (shown++ == 12) {
            text << " ... (" << rows.size() << " rows)";
            break;
        }
        text << " " << y;
    }
    return rows.empty() ? " none" : text.str();
}

// A wait for a key presents what was drawn first.
void Present() {
    // One key is scripted and the ReadKey below takes it, so no key is left over to upset the next
    // Present.
    headless::ScriptKeys("k");
    EXPECT_EQ(ReadKey(), 'k');
}

struct DrawCase {
    const char* name;
    // Fills the screen before draw runs. It has to differ from the colour draw writes, or a
    // written row would look unchanged.
    int background;
    std::function<void()> draw;
};

void PrintTo(const DrawCase& c, std::ostream* out) {
    *out << c.name;
}

class DrawnRowsOfEachOperation : public ::testing::TestWithParam<DrawCase> {
  protected:
    void SetUp() override {
        headless::FreshRun();
        ASSERT_TRUE(headless::OpenScreen());
        SetFillStyle(SolidFill, static_cast<int16_t>(GetParam().background));
        Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
        // Hands over the rows of the background fill now; otherwise all 480 would still be marked
        // when the operation under test is presented.
        Present();
        // The drawing colours differ from the background, so that every written row changes.
        SetColor(14);
        SetFillStyle(SolidFill, 12);
        // The start for the cases that draw from the current position, LineTo, LineRel and
        // OutText.
        MoveTo(300, 200);
    }
    void TearDown() override { headless::Reset(); }
};

TEST_P(DrawnRowsOfEachOperation, MarksExactlyTheRowsItWrites) {
    // A copy, because Framebuffer() points at the live pixels that draw is about to change.
    const std::vector<uint8_t> before(Framebuffer(), Framebuffer() + ScreenWidth * ScreenHeight);
    const int presents = headless::PresentCount();
    GetParam().draw();
    Present();
    const std::set<int> differ = RowsThatDiffer(before, Framebuffer());
    // Stands in when the operation reached no pixel: no present happens then, and
    // LastPresentedRows() would still describe the background fill with its 480 rows.
    const DrawnRows none;
    const DrawnRows& drawn =
        headless::PresentCount() > presents ? headless::LastPresentedRows() : none;
    const std::set<int> marked = Marked(drawn);
    // Equality checks both directions: a row written but not marked would stay stale on the
    // screen, a row marked but not written would be looked at for nothing.
    EXPECT_EQ(marked, differ) << "marked:" << Describe(marked) << "\nchanged:" << Describe(differ);
    if (!marked.empty()) {
        // The bounds have to be tight, since a reader of DrawnRows may walk from first to last
        // alone.
        EXPECT_EQ(drawn.first, *marked.begin());
        EXPECT_EQ(drawn.last, *marked.rbegin());
    } else {
        EXPECT_EQ(headless::PresentCount(), presents) << "a present with no row drawn";
    }
}

// Installs the font by name on each call and passes the resulting number on, so a text case
// depends on no font chosen earlier.
void Text(int size, int x, int y, const char* text) {
    SetTextStyle(InstallUserFont("litt"), HorizDir, static_cast<int16_t>(size));
    OutTextXY(x, y, text);
}

// Clipped cases expect just the visible rows: the bar from -40 to 500 marks 0 to 479. The cases
// wholly off the screen expect an empty set and no present.
INSTANTIATE_TEST_SUITE_P(
    Operations, DrawnRowsOfEachOperation,
    ::testing::Values(DrawCase{"BarInside", 0, [] { Bar(10, 20, 30, 25); }},
                      DrawCase{"BarCornersReversed", 0, [] { Bar(30, 25, 10, 20); }},
                      DrawCase{"BarFullWidth", 0, [] { Bar(0, 100, 639, 140); }},
                      DrawCase{"BarWiderThanTheScreen", 0, [] { Bar(-5, 300, 700, 302); }},
                      DrawCase{"BarClippedAtTopAndBottom", 0, [] { Bar(5, -40, 20, 500); }},
                      DrawCase{"BarOffTheScreen", 0, [] { Bar(700, 10, 800, 20); }},
                      DrawCase{"BarInTheEmptyPattern", 5,
                               [] {
                                   // Pattern 0 paints colour 0 and ignores the 12, so this case
                                   // needs background 5; on background 0 rows 50 to 70 would be
                                   // written without any visible change.
                                   SetFillStyle(0, 12);
                                   Bar(40, 50, 60, 70);
                               }},
                      DrawCase{"PutPixel", 0, [] { PutPixel(639, 479, 3); }},
                      DrawCase{"PutPixelOffTheScreen", 0, [] { PutPixel(5, 480, 3); }},
                      DrawCase{"LineHorizontal", 0, [] { Line(10, 33, 200, 33); }},
                      DrawCase{"LineVertical", 0, [] { Line(10, 33, 10, 90); }},
                      DrawCase{"LineSteep", 0, [] { Line(100, 10, 103, 300); }},
                      DrawCase{"LineFlat", 0, [] { Line(0, 10, 639, 13); }},
                      DrawCase{"LinePartlyOffTheScreen", 0, [] { Line(-100, -50, 300, 150); }},
                      DrawCase{"LineOffTheScreen", 0, [] { Line(-100, -50, 900, -10); }},
                      DrawCase{"LineToAndLineRel", 0,
                               [] {
                                   // From (300,200) to (350,260), then by the offset to (310,360):
                                   // rows 200 to 360 in all.
                                   LineTo(350, 260);
                                   LineRel(-40, 100);
                               }},
                      DrawCase{"PieSliceDisc", 0, [] { PieSlice(320, 240, 0, 360, 100); }},
                      DrawCase{"PieSliceSector", 0, [] { PieSlice(320, 320, 30, 250, 100); }},
                      DrawCase{"PieSliceNarrow", 0, [] { PieSlice(200, 200, 89, 91, 150); }},
                      DrawCase{"PieSliceClipped", 0, [] { PieSlice(320, 10, 180, 360, 60); }},
                      DrawCase{"PieSliceRadiusZero", 0, [] { PieSlice(100, 100, 0, 360, 0); }},
                      DrawCase{"TextSize4", 0, [] { Text(4, 40, 50, "Zlomky 3/8"); }},
                      DrawCase{"TextSize5", 0, [] { Text(5, 40, 50, "Procenta 45 %"); }},
                      DrawCase{"TextPartlyOffTheScreen", 0, [] { Text(5, 600, -6, "jq0,45"); }},
                      DrawCase{"OutTextAtThePosition", 0,
                               [] {
                                   SetTextStyle(InstallUserFont("litt"), HorizDir, 4);
                                   OutText("12");
                                   OutText("34");
                               }},
                      DrawCase{"SeveralOperations", 0,
                               [] {
                                   // Rows 0 to 5, 200 to 203 and 470. The rows between them must
                                   // stay unmarked although they lie within first and last.
                                   Bar(0, 0, 5, 5);
                                   PutPixel(3, 470, 1);
                                   Line(100, 200, 120, 203);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// The screen a backend has shown nothing of yet: the first present hands over every row, also
// those the cleared screen leaves black.
TEST(DrawnRows, TheFirstPresentOfAnOpenedScreenHandsOverEveryRow) {
    headless::FreshRun();
    // The second round shows that closing and opening again makes the whole screen pending once
    // more, not just the first opening of a run.
    for (int open = 1; open <= 2; ++open) {
        SCOPED_TRACE("opened " + std::to_string(open) + " times");
        ASSERT_TRUE(headless::OpenScreen());
        // Touches row 3 alone, so the other 479 rows in the present can come only from the
        // opening.
        PutPixel(3, 3, 1);
        Present();
        const DrawnRows& drawn = headless::LastPresentedRows();
        EXPECT_EQ(Marked(drawn).size(), static_cast<std::size_t>(ScreenHeight));
        EXPECT_EQ(drawn.first, 0);
        EXPECT_EQ(drawn.last, ScreenHeight - 1);
        CloseGraph();
    }
    headless::Reset();
}

// After a present the rows start empty again: the next present has only what was drawn since.
TEST(DrawnRows, APresentStartsTheRowsAfresh) {
    headless::FreshRun();
    ASSERT_TRUE(headless::OpenScreen());
    // Uses up the present that carries the whole opened screen; without it row 100 below would not
    // stand alone.
    Present();
    PutPixel(10, 100, 2);
    Present();
    EXPECT_EQ(Marked(headless::LastPresentedRows()), std::set<int>{100});
    Line(0, 7, 30, 8);
    Present();
    // Row 100 is gone from the set, and first has moved down to 7, so the bounds are reset
    // together with the flags.
    EXPECT_EQ(Marked(headless::LastPresentedRows()), (std::set<int>{7, 8}));
    EXPECT_EQ(headless::LastPresentedRows().first, 7);
    EXPECT_EQ(headless::LastPresentedRows().last, 8);
    headless::Reset();
}

} // namespace
