// The results display: history column, status line, marker and the closing key.
#include "app/exercise_screen.h"
#include "platform/keyboard.h"
#include "scoring/results.h"
#include "tests/test_support.h"

#include <string>
#include <vector>

namespace {

using namespace testing_support;

// Checks what ShowResults stores in the history and leaves on the screen, in the shared state and
// in the keyboard queue. SetUp gives each test an open, freshly drawn exercise screen and a blank
// history; Show then sets one attempt's inputs, queues the closing key and calls ShowResults. The
// tests look at state directly, count pixels by colour, or compare captured pixels with the same
// texts drawn separately. Such a capture has to come before the comparison drawing, which paints
// over the same area.
class ResultsTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        OpenScreen();
        DrawExerciseScreen();
        for (int i = 1; i <= 40; ++i)
            state.history[i] = " ";
        state.attemptsText = "1";
        state.averageText = "0.0";
    }
    void Show(int attempts, const std::string& deviationText, bool mark = false,
              const std::string& key = "x") {
        state.attempts = static_cast<int16_t>(attempts);
        state.deviationText = deviationText;
        // Queued before the call, because ShowResults reads a key before it returns.
        headless::ScriptKeys(key);
        ShowResults(mark);
    }
};

// The pixels a text leaves in a rectangle when drawn alone on white at the given size.
std::vector<std::pair<int, int>> Rendered(int x, int y, const std::string& text, int size,
                                          Box area) {
    // Wiping the area to white destroys what was shown there, so callers take their own pixels
    // first.
    SetFillStyle(SolidFill, 15);
    ::Bar(area.x1, area.y1, area.x2, area.y2);
    SetColor(1);
    SetTextStyle(state.fontId, HorizDir, static_cast<int16_t>(size));
    OutTextXY(x, y, text);
    SetTextStyle(state.fontId, HorizDir, 5);
    return PixelsOf(area.x1, area.y1, area.x2, area.y2, 1);
}

// Whether row i (1..37) of the column shows anything.
bool RowShows(int i) {
    // Rows are 11 pixels high without gaps: row 2 covers y 46 to 56, row 37 y 431 to 441. The x
    // range stays inside the side lines at 594 and 617.
    return CountColor(595, 11 * i + 24, 616, 11 * i + 34, 1) > 0;
}

TEST_F(ResultsTest, FirstAttemptFillsRowOneOnly) {
    Show(1, " 5%");
    EXPECT_EQ(state.history[1], " 5%");
    EXPECT_TRUE(RowShows(1));
    for (int i = 2; i <= 37; ++i)
        EXPECT_FALSE(RowShows(i)) << i;
    // Box and outline.
    EXPECT_EQ(At(594, 35), 1);
    EXPECT_EQ(At(617, 446), 1);
    EXPECT_TRUE(AllColor(594, 35, 594, 446, 1));
    EXPECT_TRUE(AllColor(617, 35, 617, 446, 1));
    EXPECT_TRUE(AllColor(594, 35, 617, 35, 1));
    EXPECT_TRUE(AllColor(594, 446, 617, 446, 1));
    EXPECT_TRUE(AllColor(595, 60, 616, 445, 15));
}

TEST_F(ResultsTest, RowsShowTheEntriesAtSizeFourElevenPixelsApart) {
    // With every row filled beforehand, a single call shows the whole column; attempt 37 then
    // replaces the "7%" in the last row by "12%".
    for (int i = 1; i <= 37; ++i)
        state.history[i] = DigitsOf(i % 10) + std::string("%");
    Show(37, "12%");
    // Starts at y 36 to leave out the top line of the box at 35, which the separate drawing below
    // doesn't have.
    auto column = PixelsOf(595, 36, 616, 445, 1);
    // The same texts drawn one by one at 597, 11i + 24 give the same pixels.
    headless::Reset();
    OpenScreen();
    SetFillStyle(SolidFill, 15);
    ::Bar(595, 36, 616, 445);
    SetColor(1);
    SetTextStyle(state.fontId, HorizDir, 4);
    for (int i = 1; i <= 37; ++i)
        OutTextXY(597, 11 * i + 24, state.history[i]);
    EXPECT_EQ(PixelsOf(595, 36, 616, 445, 1), column);
}

TEST_F(ResultsTest, ThirtySeventhAttemptFillsTheLastRowWithoutScrolling) {
    // Nothing may move up to here: attempt a stays in row a until the 38th needs room.
    for (int a = 1; a <= 37; ++a)
        Show(a, DigitsOf(a % 10) + std::string("%"));
    for (int i = 1; i <= 37; ++i)
        EXPECT_EQ(state.history[i], DigitsOf(i % 10) + std::string("%")) << i;
}

TEST_F(ResultsTest, FromTheThirtyEighthAttemptTheColumnScrolls) {
    // Attempts 38, 39 and 40 each push out the top entry, so row i ends up with attempt i + 3: row
    // 1 has 4, row 37 has 40.
    for (int a = 1; a <= 40; ++a)
        Show(a, DigitsOf(a) + std::string("%"));
    // Rows 1..37 show attempts 4..40.
    for (int i = 1; i <= 37; ++i)
        EXPECT_EQ(state.history[i], (DigitsOf(i + 3) + std::string("%")).substr(0, 3)) << i;
    EXPECT_EQ(state.history[38], " ");
    EXPECT_EQ(state.history[40], " ");
}

TEST_F(ResultsTest, HundredIsShownWithoutItsSign) {
    // An entry keeps the first three characters, so " 5%" fits whole but "100%" loses its last
    // one.
    Show(1, "100%");
    EXPECT_EQ(state.history[1], "100");
}

TEST_F(ResultsTest, CountsOutsideTheShownRowsNeverIndexOutside) {
    // Zero, negative counts and counts above 37 all go to the last row; the two extremes are the
    // limits of int16_t.
    for (int attempts : {0, -1, -32768, 32767, 38}) {
        Show(attempts, " 7%");
        EXPECT_EQ(state.history[37], " 7%") << attempts;
    }
}

TEST_F(ResultsTest, StatusLineReplacesThePreviousOne) {
    // Colour 4 stands in for an old status line: one pixel of it left over would show that the bar
    // wasn't fully repainted.
    SetFillStyle(SolidFill, 4);
    ::Bar(37, 460, 583, 474);
    state.attemptsText = "12";
    state.averageText = "2.3";
    Show(12, " 2%");
    EXPECT_EQ(CountColor(37, 460, 583, 474, 4), 0);
    auto shown = PixelsOf(37, 460, 399, 474, 1);
    EXPECT_EQ(shown, Rendered(45, 458, K("počet pokusů: 12"), 5, {37, 460, 399, 474}));
}

TEST_F(ResultsTest, StatusLineTexts) {
    state.attemptsText = "12";
    state.averageText = "12.5";
    Show(12, " 2%");
    auto left = PixelsOf(37, 460, 399, 474, 1);
    // The average starts at x 400, so cutting there lets each text be compared on its own.
    auto right = PixelsOf(400, 460, 583, 474, 1);
    EXPECT_EQ(left, Rendered(45, 458, K("počet pokusů: 12"), 5, {37, 460, 399, 474}));
    EXPECT_EQ(right, Rendered(400, 458, K("průměrná odchylka: 12.5"), 5, {400, 460, 583, 474}));
}

TEST_F(ResultsTest, MarkerOnABlockBarSpansItsInsideHeight) {
    state.barShape = BlockBar;
    state.originX = 100;
    state.originY = 200;
    state.barHeight = 50;
    // The marker's column is originX + target = 100 + 135 = 235. Its rows run from originY + 1 to
    // originY + barHeight - 1, 201 to 249, which makes 49 pixels.
    state.target = 135;
    Show(1, " 2%", true);
    EXPECT_TRUE(AllColor(235, 201, 235, 249, 4));
    EXPECT_EQ(CountColor(0, 0, 639, 479, 4), 49);
    EXPECT_EQ(GetColor(), 4);
}

TEST_F(ResultsTest, MarkerOnAThinBarStandsOutThreePixels) {
    state.barShape = ThinBar;
    state.originX = 65;
    state.originY = 300;
    state.barHeight = 2;
    // The column is 65 + 225 = 290; the rows go from 300 - 3 to 300 + 2 + 3, 297 to 305, which
    // makes 9 pixels.
    state.target = 225;
    Show(1, " 2%", true);
    EXPECT_TRUE(AllColor(290, 297, 290, 305, 4));
    EXPECT_EQ(CountColor(0, 0, 639, 479, 4), 9);
}

TEST_F(ResultsTest, NoMarkerWithoutTheFlagWhateverTheLastBarShape) {
    // Bar values left over from an earlier task mustn't matter: the flag alone decides whether a
    // marker is drawn.
    state.barShape = ThinBar;
    state.originX = 65;
    state.originY = 300;
    state.target = 225;
    Show(1, " 2%", false);
    EXPECT_EQ(CountColor(0, 0, 639, 479, 4), 0);
    EXPECT_EQ(GetColor(), 1);
    EXPECT_EQ(GetFillColor(), 15);
    EXPECT_EQ(GetTextSize(), 5);
}

TEST_F(ResultsTest, EscLeavesAnyOtherKeyGoesOn) {
    Show(1, " 2%", false, Esc);
    EXPECT_EQ(state.key, 27);
    EXPECT_TRUE(state.leaveExercise);
    // Cleared by hand, since the display sets this flag on ESC but doesn't clear it on another
    // key.
    state.leaveExercise = false;
    Show(2, " 2%", false, "\r");
    EXPECT_EQ(state.key, 0);
    EXPECT_FALSE(state.leaveExercise);
}

TEST_F(ResultsTest, AnArrowEndsTheDisplayAndItsSecondCodeWaits) {
    // An arrow arrives as two codes, 0 and then 77 for Right. The display takes only the 0, so the
    // 77 is the next thing ReadKey returns.
    Show(1, " 2%", false, Right);
    EXPECT_EQ(state.key, 0);
    EXPECT_FALSE(state.leaveExercise);
    ASSERT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 77);
}

} // namespace
