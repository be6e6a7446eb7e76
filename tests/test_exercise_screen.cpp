// The exercise screen, the task frame and the key legend.
#include "app/exercise_screen.h"
#include "platform/random.h"
#include "tests/test_support.h"

#include <cstdlib>
#include <vector>

namespace {

using namespace testing_support;

// Opens the screen but draws nothing on it. Each test calls the drawing routine it is about, so
// what it finds was put there by that routine or by the test.
class ExerciseScreenTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        OpenScreen();
    }
};

// A one-pixel rectangle outline of colour c, corners included.
bool Outline(int x1, int y1, int x2, int y2, int c) {
    // Checks the four edges alone and says nothing about the inside. Nested frames are therefore
    // tested one ring at a time.
    return AllColor(x1, y1, x2, y1, c) && AllColor(x1, y2, x2, y2, c) &&
           AllColor(x1, y1, x1, y2, c) && AllColor(x2, y1, x2, y2, c);
}

TEST_F(ExerciseScreenTest, PaintsBackgroundWorkAreaDoubleFrameAndEmptyStatusBar) {
    DrawExerciseScreen();
    EXPECT_TRUE(AllColor(0, 0, 639, 3, 7));
    EXPECT_TRUE(AllColor(0, 476, 639, 479, 7));
    EXPECT_TRUE(AllColor(0, 0, 34, 479, 7));
    EXPECT_TRUE(AllColor(586, 0, 639, 479, 7)); // no history column yet
    // From the outside in, the rings at 35, 36, 37 and 38 are blue, white, white and blue, and the
    // white work area starts at 39. Moving one ring means moving its neighbours and the areas
    // checked around them.
    EXPECT_TRUE(Outline(35, 35, 585, 445, 1));
    EXPECT_TRUE(Outline(38, 38, 582, 442, 1));
    EXPECT_TRUE(Outline(36, 36, 584, 444, 15)); // the two-pixel white gap
    EXPECT_TRUE(Outline(37, 37, 583, 443, 15));
    EXPECT_TRUE(AllColor(39, 39, 581, 441, 15));
    EXPECT_TRUE(Outline(36, 4, 584, 20, 1));
    EXPECT_TRUE(Outline(36, 459, 584, 475, 1));
    EXPECT_TRUE(AllColor(37, 460, 583, 474, 15));
    EXPECT_TRUE(AllColor(21, 21, 34, 34, 7)); // between header and work area: background
    EXPECT_TRUE(AllColor(36, 446, 584, 458, 7));
}

TEST_F(ExerciseScreenTest, KeyLegendArrowsArePixelExact) {
    DrawTaskFrame();
    // A '#' is a pixel of colour 1, and each string is one screen row from y = 4 to y = 20. The
    // full first and last rows are the header bar's outline, and the first column is its left edge
    // at x = 36. The arrow's tip, column 5 of row 3, is the pixel (41, 7).
    EXPECT_EQ(Picture(36, 4, 47, 20, 1), "############\n"
                                         "#...........\n"
                                         "#...........\n"
                                         "#....#......\n"
                                         "#...###.....\n"
                                         "#..#####....\n"
                                         "#.#######...\n"
                                         "#...###.....\n"
                                         "#...###.....\n"
                                         "#...###.....\n"
                                         "#...###.....\n"
                                         "#...###.....\n"
                                         "#...###.....\n"
                                         "#...###.....\n"
                                         "#...###.....\n"
                                         "#...........\n"
                                         "############\n");
    // This window lies inside the bar, so the outline shows at the top and bottom but not at the
    // sides. The tip of the down arrow, column 6 of row 14, is the pixel (114, 18).
    EXPECT_EQ(Picture(108, 4, 120, 20, 1), "#############\n"
                                           ".............\n"
                                           ".....###.....\n"
                                           ".....###.....\n"
                                           ".....###.....\n"
                                           ".....###.....\n"
                                           ".....###.....\n"
                                           ".....###.....\n"
                                           ".....###.....\n"
                                           ".....###.....\n"
                                           ".....###.....\n"
                                           "...#######...\n"
                                           "....#####....\n"
                                           ".....###.....\n"
                                           "......#......\n"
                                           ".............\n"
                                           "#############\n");
    // The two arrows are not mirror images: on the middle row, y = 12, the left one is 16 pixels
    // long, from x = 160 to 175, and the right one 14, from 182 to 195. Drawing one as the
    // reflection of the other would fail here.
    EXPECT_EQ(Picture(156, 4, 199, 20, 1), "############################################\n"
                                           "............................................\n"
                                           "............................................\n"
                                           "............................................\n"
                                           "........#..........................#........\n"
                                           ".......##..........................##.......\n"
                                           "......###..........................###......\n"
                                           ".....###############......#############.....\n"
                                           "....################......##############....\n"
                                           ".....###############......#############.....\n"
                                           "......###..........................###......\n"
                                           ".......##..........................##.......\n"
                                           "........#..........................#........\n"
                                           "............................................\n"
                                           "............................................\n"
                                           "............................................\n"
                                           "############################################\n");
}

TEST_F(ExerciseScreenTest, LegendTextsStandAtTheirPlacesInsideTheHeaderBar) {
    DrawTaskFrame();
    struct Place {
        int x1, x2;
    };
    // Each text begins at its x and ends before the next piece of the legend.
    for (Place p : {Place{48, 106}, Place{121, 155}, Place{200, 325}, Place{330, 583}}) {
        // The box encloses the blue pixels within the window alone. Its left edge may lie up to
        // two pixels after the text's x, which leaves room for a glyph's own margin. The window
        // reaches row 19, so the limit of 18 below demands that the last row inside the bar stays
        // free.
        Box box = BoundsOf(p.x1, 5, p.x2, 19, 1);
        EXPECT_GE(box.x1, p.x1) << p.x1;
        EXPECT_LE(box.x1, p.x1 + 2) << p.x1;
        EXPECT_GE(box.y1, 5);
        EXPECT_LE(box.y2, 19);
    }
    EXPECT_EQ(CountColor(37, 5, 583, 19, 4), 0);
    // Nothing of the legend is drawn outside the header bar.
    EXPECT_TRUE(AllColor(36, 21, 584, 34, 7) || AllColor(36, 21, 584, 34, 0));
}

TEST_F(ExerciseScreenTest, BothRoutinesHandOnBlueAndSolidWhite) {
    // Colours other than the expected ones are set first, so the checks pass only if the routine
    // sets its own. They are set again before DrawTaskFrame, because DrawExerciseScreen has just
    // left the right values behind and would hide a missing call.
    SetColor(4);
    SetFillStyle(SolidFill, 10);
    DrawExerciseScreen();
    EXPECT_EQ(GetColor(), 1);
    EXPECT_EQ(GetFillColor(), 15);
    SetColor(4);
    SetFillStyle(SolidFill, 10);
    DrawTaskFrame();
    EXPECT_EQ(GetColor(), 1);
    EXPECT_EQ(GetFillColor(), 15);
}

TEST_F(ExerciseScreenTest, TaskFrameWipesTheWorkAreaButKeepsStatusBarAndHistoryColumn) {
    DrawExerciseScreen();
    SetFillStyle(SolidFill, 4);
    // Red is not used by the frame or the legend, so it marks old drawing. The first two bars must
    // vanish. The other two, inside the status bar and right of the work area, must survive, since
    // DrawTaskFrame runs for a new task while they are still in use.
    Bar(100, 100, 300, 300); // the last task's drawing
    Bar(37, 5, 583, 19);     // a typed task's prompt over the legend
    Bar(45, 462, 60, 470);   // a status line
    Bar(595, 36, 616, 445);  // the history column
    DrawTaskFrame();
    EXPECT_TRUE(AllColor(39, 39, 581, 441, 15));
    EXPECT_EQ(CountColor(37, 5, 583, 19, 4), 0);
    // This is the tip of the up arrow, which the picture test above fixes at the same pixel.
    EXPECT_EQ(At(41, 7), 1); // the legend is back
    EXPECT_TRUE(AllColor(45, 462, 60, 470, 4));
    EXPECT_TRUE(AllColor(595, 36, 616, 445, 4));
}

TEST_F(ExerciseScreenTest, ExerciseScreenReseedsTheGenerator) {
    // With ODHAD_SEED set, Randomize starts from the same seed each time, so a repeated sequence
    // shows that it was called again. Without the reseeding, the second eight numbers would simply
    // continue the first.
    setenv("ODHAD_SEED", "4242", 1);
    Randomize();
    std::vector<int16_t> first;
    for (int i = 0; i < 8; ++i)
        first.push_back(Random(100));
    // The numbers must repeat from the very first one, so the routine may not draw any random
    // number after it has reseeded.
    DrawExerciseScreen();
    std::vector<int16_t> again;
    for (int i = 0; i < 8; ++i)
        again.push_back(Random(100));
    // The environment belongs to the whole process. The variable is removed before the check so
    // that it does not fix the seed for tests that run later.
    unsetenv("ODHAD_SEED");
    EXPECT_EQ(first, again);
}

} // namespace
