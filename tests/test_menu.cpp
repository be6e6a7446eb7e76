// The main menu.
#include "app/menu.h"
#include "tests/test_support.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace testing_support;

class MenuTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        OpenScreen();
        state.menuItems[1] = K("Desetinné číslo");
        state.menuItems[2] = K("Procenta");
        state.menuItems[3] = K("Zlomky");
        state.menuItems[4] = K("Konec (<ESC>)");
    }

    // Runs the menu; false when it was still waiting for a key at the end of the script.
    bool Run(const std::string& keys) {
        headless::ScriptKeys(keys);
        try {
            ShowMenu();
            return true;
        } catch (const headless::ScriptExhausted&) {
            return false;
        }
    }

    // The row the red pointer stands on, 0 when there is none or more than one.
    static int PointerRow() {
        int found = 0;
        for (int r = 1; r <= 4; ++r) {
            if (CountColor(10, 27 * r - 10, 17, 27 * r - 4, 4) > 0) {
                if (found)
                    return 0;
                found = r;
            }
        }
        return found;
    }
};

TEST_F(MenuTest, ItemBoxesShadowsAndBackground) {
    Run("");
    for (int r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        // The box's corners are white; the shadow shows as a 2-pixel strip right and below.
        EXPECT_EQ(At(21, 27 * r - 15), 15);
        EXPECT_EQ(At(628, 27 * r + 4), 15);
        EXPECT_TRUE(AllColor(629, 27 * r - 13, 630, 27 * r + 6, 8));
        EXPECT_TRUE(AllColor(23, 27 * r + 5, 630, 27 * r + 6, 8));
        EXPECT_EQ(At(629, 27 * r - 14), 7); // the shadow starts 2 pixels lower
        EXPECT_EQ(At(21, 27 * r + 5), 7);   // and 2 pixels further right
        EXPECT_EQ(At(22, 27 * r + 6), 7);
        EXPECT_EQ(At(20, 27 * r), 7);
        // The label in blue from x 25; its digit, as tall as a capital, from the box's top + 3
        // down to the baseline.
        Box label = BoundsOf(21, 27 * r - 15, 628, 27 * r + 4, 1);
        EXPECT_GE(label.x1, 25);
        EXPECT_LE(label.x1, 27);
        EXPECT_LE(label.x2, 300);
        Box digit = BoundsOf(25, 27 * r - 15, 30, 27 * r + 4, 1);
        EXPECT_EQ(digit.y1, 27 * r - 12);
        EXPECT_EQ(digit.y2, 27 * r - 2);
    }
    EXPECT_TRUE(AllColor(0, 0, 639, 11, 7));
    EXPECT_TRUE(AllColor(0, 115, 639, 459, 7));
}

TEST_F(MenuTest, CreditLineInDarkGreyAtSizeFour) {
    Run("");
    Box credit = BoundsOf(0, 115, 639, 479, 8);
    EXPECT_GE(credit.x1, 510);
    EXPECT_LE(credit.x1, 512);
    EXPECT_GE(credit.y1, 460); // the caron of Š, above the capitals that start at 462
    EXPECT_LE(credit.y1, 461);
    EXPECT_LE(credit.y2, 472); // size 4: descenders end 2 below the baseline at 470
    EXPECT_GE(credit.x2, 590);
    EXPECT_LE(credit.x2, 639);
    EXPECT_EQ(GetTextSize(), 5); // size 5 again afterwards
}

TEST_F(MenuTest, PointerIsSevenRedLinesOnRowOne) {
    Run("");
    EXPECT_EQ(Picture(9, 16, 18, 24, 4), "..........\n"
                                         ".#####....\n"
                                         ".######...\n"
                                         ".#######..\n"
                                         ".########.\n"
                                         ".#######..\n"
                                         ".######...\n"
                                         ".#####....\n"
                                         "..........\n");
    EXPECT_EQ(state.counter, 1);
}

struct PointerCase {
    const char* name;
    std::string keys;
    int row;
};

// Test names say the case, not the bytes of the struct.
void PrintTo(const PointerCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuPointerTest : public MenuTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(MenuPointerTest, KeysMoveThePointer) {
    const PointerCase& c = GetParam();
    state.mode = Percent;
    ASSERT_TRUE(Run(c.keys + Esc));
    EXPECT_EQ(PointerRow(), c.row);
    EXPECT_EQ(state.counter, c.row);
    EXPECT_TRUE(state.quitProgram);
    EXPECT_EQ(state.mode, Percent); // ESC chooses nothing
    // Wherever it stood, the erase boxes of the other rows are background again.
    for (int r = 1; r <= 4; ++r) {
        if (r != c.row) {
            EXPECT_TRUE(AllColor(10, 27 * r - 10, 17, 27 * r - 4, 7)) << r;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuPointerTest,
                         ::testing::Values(PointerCase{"Down", Down, 2},
                                           PointerCase{"UpWraps", Up, 4},
                                           PointerCase{"DownWraps", Down + Down + Down + Down, 1},
                                           PointerCase{"DownDownUp", Down + Down + Up, 2},
                                           PointerCase{"CapitalP", "P", 2},
                                           PointerCase{"CapitalH", "H", 4},
                                           PointerCase{"CapitalHThenP", "HHP", 4},
                                           PointerCase{"CapitalMDoesNothing", "M", 1},
                                           PointerCase{"CapitalKDoesNothing", "K", 1},
                                           PointerCase{"RightArrowDoesNothing", Right + Left, 1},
                                           PointerCase{"LowercaseDoesNothing", "ph", 1},
                                           PointerCase{"DigitsDoNothing", "1234", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, EnterChoosesTheRow) {
    for (int row = 1; row <= 3; ++row) {
        SetUp();
        std::string keys;
        for (int i = 1; i < row; ++i)
            keys += Down;
        ASSERT_TRUE(Run(keys + Enter));
        EXPECT_EQ(state.mode, row);
        EXPECT_FALSE(state.quitProgram);
    }
}

TEST_F(MenuTest, EnterOnTheLastRowQuits) {
    ASSERT_TRUE(Run(Up + Enter));
    EXPECT_EQ(state.mode, Quit);
    EXPECT_TRUE(state.quitProgram);
}

TEST_F(MenuTest, KeysTypedBeforeTheMenuAreDiscarded) {
    headless::TypeAhead(Down + Down + Enter + Esc);
    ASSERT_TRUE(Run(Enter));
    EXPECT_EQ(state.mode, Decimal);
    EXPECT_FALSE(state.quitProgram);
}

TEST_F(MenuTest, AKeyRepaintsOnlyThePointerBox) {
    Run("");
    std::vector<uint8_t> before(Framebuffer(), Framebuffer() + ScreenWidth * ScreenHeight);
    SetUp();
    // While the menu waits, marks go everywhere but on the four pointer boxes: on the item
    // boxes, their shadows, the background and right beside each pointer box. The keys must
    // leave every one of them.
    auto inPointerBox = [](int x, int y) {
        for (int r = 1; r <= 4; ++r)
            if (x >= 10 && x <= 17 && y >= 27 * r - 10 && y <= 27 * r - 4)
                return true;
        return false;
    };
    std::vector<std::pair<int, int>> marks;
    for (int r = 1; r <= 4; ++r)
        for (auto [x, y] : {std::pair{9, 27 * r - 7},
                            {18, 27 * r - 7},
                            {13, 27 * r - 11},
                            {13, 27 * r - 3},
                            {300, 27 * r - 5},
                            {629, 27 * r},
                            {100, 27 * r + 6}})
            marks.emplace_back(x, y);
    marks.insert(marks.end(), {{0, 0}, {639, 479}, {320, 300}, {520, 465}});
    const std::string keys[] = {Down, Down, Up, "x", Down, Up, Up};
    std::size_t next = 0;
    int lost = 0;
    headless::SetKeySource([&]() -> std::string {
        if (next > 0)
            for (auto [x, y] : marks)
                lost += At(x, y) != 13;
        for (auto [x, y] : marks)
            PutPixel(x, y, 13);
        return next < std::size(keys) ? keys[next++] : "";
    });
    Run("");
    EXPECT_EQ(next, std::size(keys));
    EXPECT_EQ(lost, 0) << "marks repainted by the keys";
    // Apart from the marks and the pointer, the screen is the menu as first drawn.
    int changed = 0;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (!inPointerBox(x, y) && At(x, y) != 13)
                changed += before[y * ScreenWidth + x] != At(x, y);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(PointerRow(), 1); // down, down, up, down, up, up
}

} // namespace
