// The stroked font and the text drawing: metrics the screens are laid out by, the glyphs' cells,
// registration of good and spoiled font files, and clipping at the screen edges.
#include "assets/resources.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "platform/kamenicky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Bounding box of everything drawn on the screen.
struct Ink {
    // The box starts inside out, so the first ink pixel sets all four sides through min and max.
    // While count is 0 the sides mean nothing, which is why tests check Empty before they read
    // them.
    int left = ScreenWidth;
    int top = ScreenHeight;
    int right = -1;
    int bottom = -1;
    int count = 0;
    bool Empty() const { return count == 0; }
};

Ink InkOnScreen() {
    Ink ink;
    const uint8_t* pixels = Framebuffer();
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            // Anything but colour 0 counts as ink, so the result describes a text only if the
            // screen was cleared to 0 before it was drawn.
            if (pixels[y * ScreenWidth + x] == 0)
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
        }
    }
    return ink;
}

// A copy rather than a pointer, because the framebuffer changes with the next drawing and tests
// compare an earlier picture with a later one.
std::vector<uint8_t> Snapshot() {
    return std::vector<uint8_t>(Framebuffer(), Framebuffer() + ScreenWidth * ScreenHeight);
}

// Rows first..last (inclusive) of a snapshot.
std::vector<uint8_t> Rows(const std::vector<uint8_t>& screen, int first, int last) {
    return std::vector<uint8_t>(screen.begin() + first * ScreenWidth,
                                screen.begin() + (last + 1) * ScreenWidth);
}

std::string Kam(std::string_view utf8) {
    return kam::FromUtf8(utf8);
}

// The length is passed along, so the text does not depend on a terminating zero in the font data.
std::string LittText() {
    return std::string(reinterpret_cast<const char*>(LittFont), LittFontSize);
}

// Texts the program shows at size 5, most of them in the header bar.
const char* const kProgramTexts[] = {
    "1) Desetinné číslo",
    "2) Procenta",
    "3) Zlomky",
    "4) Konec (<ESC>)",
    "přidej",
    "uber",
    "rychle",
    "<ENTER>...potvrď  <ESC>...skonči",
    "Napiš odhad desetinným číslem a stiskni <ENTER>",
    "     Napiš odhad v procentech a stiskni <ENTER>",
    "Napiš čitatele a stiskni <ENTER>",
    "Napiš jmenovatele a stiskni <ENTER>",
    "počet pokusů: 12",
    "průměrná odchylka: 2.3",
    "0,45",
    "45%",
};

// Registers the driver and the font, opens the graphics and leaves size 4 and colour 15 selected.
// The aliases further down give each group of tests a suite name of its own while they share this
// set-up.
class TextScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::Reset();
        ASSERT_GT(RegisterBGIdriver(EgaVgaDriver, EgaVgaDriverSize), 0);
        litt = RegisterBGIfont(LittFont, LittFontSize);
        ASSERT_GT(litt, 0);
        ASSERT_EQ(GraphResult(), grOk);
        int16_t driver = 9;
        int16_t mode = 2;
        InitGraph(driver, mode, "");
        ASSERT_EQ(GraphResult(), grOk);
        // Looking the font up by name has to lead to the number that its registration returned,
        // because the tests select it by that number.
        ASSERT_EQ(InstallUserFont("litt"), litt);
        Style(4);
        SetColor(15);
    }

    void Style(int size) { SetTextStyle(litt, HorizDir, static_cast<int16_t>(size)); }

    // Leaves the fill style at solid 0, but does not touch the drawing colour or the text style. A
    // test that wants another background has to set its fill after this call.
    static void Clear() {
        SetFillStyle(SolidFill, 0);
        Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    }

    // Draws text alone on a cleared screen and returns where its ink went.
    Ink Draw(int x, int y, std::string_view text, int size) {
        Clear();
        // The size stays selected after the call, and callers rely on it when they measure or go
        // on drawing the same text.
        Style(size);
        OutTextXY(x, y, text);
        return InkOnScreen();
    }

    // Every character the font can draw, one string each, at the current size.
    static std::vector<std::string> Glyphs() {
        std::vector<std::string> glyphs;
        // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would
        // not end. A width of 0 marks a code for which the font has no glyph.
        for (int code = 32; code <= 255; ++code) {
            std::string glyph(1, static_cast<char>(code));
            if (TextWidth(glyph) > 0)
                glyphs.push_back(glyph);
        }
        return glyphs;
    }

    // Every code of the page in a table at the given size, with the advances alongside: two
    // fonts that give the same specimen draw every text alike.
    struct Specimen {
        std::vector<uint8_t> screen;
        // Widths are kept beside the picture because a changed advance of the blank leaves no
        // trace in the pixels.
        std::vector<int> advances;
        bool operator==(const Specimen&) const = default;
    };
    Specimen DrawSpecimen(int size) {
        Clear();
        Style(size);
        Specimen specimen;
        for (int code = 32; code <= 255; ++code) {
            const int i = code - 32;
            const std::string glyph(1, static_cast<char>(code));
            // A table of 32 columns, 19 pixels apart, with rows 24 pixels apart. Code 65 has i =
            // 33, so it goes to column 1 of row 1, at (27, 32). The last code, 255, starts at
            // (597, 152). The widest advance at size 5 is 12 and the lowest ink row is 15 below
            // the start, so neighbouring cells do not mix.
            OutTextXY(8 + i % 32 * 19, 8 + i / 32 * 24, glyph);
            specimen.advances.push_back(TextWidth(glyph));
        }
        specimen.screen = Snapshot();
        return specimen;
    }

    // Font number from the registration in SetUp; valid numbers are above 0.
    int16_t litt = 0;
};

// --- metrics ---------------------------------------------------------------------------------

using TextMetrics = TextScreen;

// Lies far outside the offsets a glyph can have, so it cannot be taken for a real row. It is used
// where the glyphs of one class start at different heights, as the hook letter and the punctuation
// marks do.
constexpr int kAnyRow = -1000;

struct RowCase {
    const char* name;
    const char* glyphs;
    int size;
    int top;    // first ink row below the y of OutTextXY, or kAnyRow
    int bottom; // last ink row below it
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name instead of
// dumping the bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

// TextScreen brings the test base class and the set-up, so only the parameter interface is added;
// TestWithParam would bring in a second test base.
class TextRows : public TextScreen, public ::testing::WithParamInterface<RowCase> {};

// Every glyph of a class has to touch both limits by itself, so one that is too short fails even
// if the others reach the row. An "A" at size 5 drawn at y = 100 has ink from row 103 to row 113.
// Q, i and t are in none of the classes, so their rows are not checked here.
TEST_P(TextRows, GlyphsOccupyTheirRowsExactly) {
    const RowCase& c = GetParam();
    const int y = 100;
    for (std::string_view glyphs(c.glyphs); !glyphs.empty(); glyphs.remove_prefix(1)) {
        std::string glyph(1, glyphs.front());
        SCOPED_TRACE("glyph '" + glyph + "'");
        Ink ink = Draw(40, y, glyph, c.size);
        ASSERT_FALSE(ink.Empty());
        if (c.top != kAnyRow) {
            EXPECT_EQ(ink.top, y + c.top);
        }
        EXPECT_EQ(ink.bottom, y + c.bottom);
    }
}

// Size 4 is one grid step a pixel with the baseline at row y + 10; size 5 scales by 4/3 with
// the baseline at y + 13, so capitals (8) become 10 pixels and descenders (-2) stay 2.
INSTANTIATE_TEST_SUITE_P(
    Classes, TextRows,
    ::testing::Values(RowCase{"CapitalsSize4", "ABCDEFGHIJKLMNOPRSTUVWXYZ", 4, 2, 10},
                      RowCase{"CapitalsSize5", "ABCDEFGHIJKLMNOPRSTUVWXYZ", 5, 3, 13},
                      RowCase{"DigitsSize4", "0123456789%", 4, 2, 10},
                      RowCase{"DigitsSize5", "0123456789%", 5, 3, 13},
                      RowCase{"XHeightSize4", "acemnorsuvwxz", 4, 5, 10},
                      RowCase{"XHeightSize5", "acemnorsuvwxz", 5, 7, 13},
                      RowCase{"AscendersSize4", "bdfhkl", 4, 2, 10},
                      RowCase{"AscendersSize5", "bdfhkl", 5, 3, 13},
                      RowCase{"DescendersSize4", "gpqy", 4, 5, 12},
                      RowCase{"DescendersSize5", "gpqy", 5, 7, 15},
                      RowCase{"HooksAndCommaSize4", "j,;", 4, kAnyRow, 12},
                      RowCase{"HooksAndCommaSize5", "j,;", 5, kAnyRow, 15}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// "12%" shows where the rounding happens. At size 4 it is 5 + 6 + 7 = 18; scaling that sum by 4/3
// would give 24, but each glyph is cut to a whole pixel first, which gives 23. The other two
// strings would come out the same either way.
TEST_F(TextMetrics, AdvanceWidths) {
    struct Case {
        const char* text;
        int size4;
        int size5;
    };
    // A string is the sum of its glyphs, each scaled on its own: "12%" is 6 + 8 + 9 at size 5.
    const Case cases[] = {
        {"0", 6, 8},  {"1", 5, 6},  {"2", 6, 8},     {"3", 6, 8},     {"4", 6, 8},    {"5", 6, 8},
        {"6", 6, 8},  {"7", 6, 8},  {"8", 6, 8},     {"9", 6, 8},     {"%", 7, 9},    {" ", 6, 8},
        {"M", 9, 12}, {"W", 9, 12}, {"12%", 18, 23}, {" 5%", 19, 25}, {"100", 17, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        Style(4);
        EXPECT_EQ(TextWidth(c.text), c.size4);
        Style(5);
        EXPECT_EQ(TextWidth(c.text), c.size5);
    }
}

TEST_F(TextMetrics, WidestGlyphIsNine) {
    int widest = 0;
    for (const std::string& glyph : Glyphs()) {
        SCOPED_TRACE("glyph code " + std::to_string(static_cast<uint8_t>(glyph[0])));
        Style(4);
        int advance = TextWidth(glyph);
        widest = std::max(widest, advance);
        Style(5);
        // Integer division drops the fraction: an advance of 5 becomes 6 and one of 7 becomes 9.
        EXPECT_EQ(TextWidth(glyph), advance * 4 / 3);
        Style(4);
    }
    EXPECT_EQ(widest, 9);
}

// At size 4 the pen goes from 20 by 18 to 38 and by another 19 to 57. At size 5 the steps are 23
// and 25, which lead to 43 and 68. The row must not change.
TEST_F(TextMetrics, OutTextMovesThePenByTheAdvances) {
    struct Case {
        int size;
        int afterFirst;  // pen x after "12%" from x = 20
        int afterSecond; // and after " 5%" on top of it
    };
    for (const Case& c : {Case{4, 38, 57}, Case{5, 43, 68}}) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        Style(c.size);
        MoveTo(20, 40);
        OutText("12%");
        EXPECT_EQ(GetX(), c.afterFirst);
        OutText(" 5%");
        EXPECT_EQ(GetX(), c.afterSecond);
        EXPECT_EQ(GetY(), 40);
    }
}

// Code that mixes both calls depends on this: a label placed by coordinates must not shift the
// text that a following OutText continues.
TEST_F(TextMetrics, OutTextXYLeavesThePenAlone) {
    for (int size : {4, 5}) {
        Style(size);
        MoveTo(33, 44);
        OutTextXY(100, 200, Kam("průměrná odchylka: 2.3"));
        EXPECT_EQ(GetX(), 33);
        EXPECT_EQ(GetY(), 44);
    }
}

TEST_F(TextMetrics, TextInPiecesDrawsLikeTheWholeText) {
    // The cuts fall inside a word, between digits and before a blank. Because every glyph is
    // rounded on its own, no remainder is lost at a cut. Each piece is converted separately, so a
    // cut must not split a UTF-8 character.
    const std::string pieces[] = {Kam("poč"), "et ", "4", "5", "%", Kam(" ů")};
    std::string whole;
    for (const std::string& piece : pieces)
        whole += piece;
    for (int size : {4, 5}) {
        SCOPED_TRACE("size " + std::to_string(size));
        Draw(50, 60, whole, size);
        const std::vector<uint8_t> expected = Snapshot();
        Clear();
        // The pen has to be placed by hand, since the reference was drawn with OutTextXY, which
        // does not move it.
        MoveTo(50, 60);
        for (const std::string& piece : pieces)
            OutText(piece);
        EXPECT_TRUE(Snapshot() == expected);
        EXPECT_EQ(GetX(), 50 + TextWidth(whole));
    }
}

TEST_F(TextMetrics, TextIsDrawnInTheDrawingColourOverWhatIsThere) {
    SetFillStyle(SolidFill, 7);
    Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    SetColor(4);
    Style(5);
    OutTextXY(10, 10, Kam("Napiš čitatele a stiskni <ENTER>"));
    int drawn = 0;
    for (uint8_t pixel : Snapshot()) {
        // Two colours only: a third one, or a patch of 0, would mean that the text paints a
        // background or blends its edges.
        ASSERT_TRUE(pixel == 7 || pixel == 4) << int(pixel);
        drawn += pixel == 4;
    }
    // Without a lower limit the test would also pass if no text were drawn at all.
    EXPECT_GT(drawn, 200);
}

// --- the glyphs ------------------------------------------------------------------------------

using TextGlyphs = TextScreen;

// A glyph stays between the pen and one column short of the next pen position, so neighbours
// never touch, and between grid heights 10 and -2.
TEST_F(TextGlyphs, EveryGlyphStaysInsideItsCell) {
    const int x = 100;
    const int y = 100;
    struct Size {
        int size;
        // An absolute screen row, already including y, unlike the offsets in RowCase.
        int lowestRow; // grid -2 below the baseline
    };
    for (Size s : {Size{4, y + 12}, Size{5, y + 15}}) {
        Style(s.size);
        const std::vector<std::string> glyphs = Glyphs();
        // Guards the loop below: if the font lost its glyphs, the list would shrink and the
        // remaining checks would pass unnoticed. 95 is the number of codes from 32 to 126.
        ASSERT_GT(glyphs.size(), 95u + 30u); // printable ASCII and the Czech letters at least
        for (const std::string& glyph : glyphs) {
            SCOPED_TRACE("size " + std::to_string(s.size) + ", glyph code " +
                         std::to_string(static_cast<uint8_t>(glyph[0])));
            const int advance = TextWidth(glyph);
            Ink ink = Draw(x, y, glyph, s.size);
            // The blank is the one glyph that has to stay without ink, and its empty box would
            // fail the limits below.
            if (glyph == " ") {
                EXPECT_TRUE(ink.Empty());
                continue;
            }
            ASSERT_FALSE(ink.Empty());
            EXPECT_GE(ink.left, x);
            // With x = 100 and an advance of 6 the next glyph starts at 106. Ink may reach column
            // 104, which leaves 105 empty between them.
            EXPECT_LE(ink.right, x + advance - 2);
            EXPECT_GE(ink.top, y);
            EXPECT_LE(ink.bottom, s.lowestRow);
        }
    }
}

TEST_F(TextGlyphs, EveryLetterOfTheCodePageIsDrawable) {
    // The Czech and Slovak letters fill codes 128..171; then a few signs the program may show.
    std::string letters;
    for (int code = 128; code <= 171; ++code)
        letters.push_back(static_cast<char>(code));
    // The conversion turns each sign into a single byte of the code page, so the loop can take the
    // string byte by byte.
    letters += Kam("°«»");
    for (char c : letters) {
        SCOPED_TRACE("code " + std::to_string(static_cast<uint8_t>(c)));
        EXPECT_GT(TextWidth(std::string(1, c)), 0);
    }
}

// Both strings are UTF-8 and are converted before drawing; as they stand, the accented one has
// more than one byte.
struct AccentCase {
    const char* accented;
    const char* base;
};

// The accented letter is its base letter with something added above the body only: below the
// body's top both draw the same pixels, above it they differ, and the accent stays low enough:
// grid 8 for small letters (the header bar), 10 for capitals.
TEST_F(TextGlyphs, AccentsSitAboveUnchangedLetters) {
    // Drawn at size 4, where a grid step is one pixel, so grid heights can be turned into rows by
    // plain subtraction.
    const AccentCase small[] = {{"á", "a"}, {"č", "c"}, {"ď", "d"}, {"é", "e"}, {"ě", "e"},
                                {"í", "i"}, {"ň", "n"}, {"ó", "o"}, {"ř", "r"}, {"š", "s"},
                                {"ť", "t"}, {"ú", "u"}, {"ů", "u"}, {"ý", "y"}, {"ž", "z"},
                                {"ä", "a"}, {"ô", "o"}, {"ŕ", "r"}, {"ü", "u"}, {"ö", "o"}};
    const AccentCase capital[] = {{"Á", "A"}, {"Č", "C"}, {"Ď", "D"}, {"É", "E"}, {"Ě", "E"},
                                  {"Í", "I"}, {"Ň", "N"}, {"Ó", "O"}, {"Ř", "R"}, {"Š", "S"},
                                  {"Ť", "T"}, {"Ú", "U"}, {"Ů", "U"}, {"Ý", "Y"}, {"Ž", "Z"},
                                  {"Ä", "A"}, {"Ô", "O"}, {"Ŕ", "R"}, {"Ü", "U"}, {"Ö", "O"}};
    struct Group {
        const AccentCase* cases;
        std::size_t count;
        int bodyTop;   // grid height of the body's top
        int accentTop; // the highest grid row an accent may use
    };
    const int y = 100;
    const int baseline = y + 10;
    for (Group g :
         {Group{small, std::size(small), 5, 8}, Group{capital, std::size(capital), 8, 10}}) {
        for (std::size_t i = 0; i < g.count; ++i) {
            const AccentCase& c = g.cases[i];
            SCOPED_TRACE(std::string(c.accented) + " over " + c.base);
            Draw(40, y, Kam(c.base), 4);
            const std::vector<uint8_t> base = Snapshot();
            Ink ink = Draw(40, y, Kam(c.accented), 4);
            const std::vector<uint8_t> accented = Snapshot();
            // With the baseline on row 110, the body starts at row 105 for small letters and at
            // row 102 for capitals. From there down both pictures have to be equal.
            const int bodyRow = baseline - g.bodyTop;
            EXPECT_TRUE(Rows(accented, bodyRow, ScreenHeight - 1) ==
                        Rows(base, bodyRow, ScreenHeight - 1));
            // The rows above only have to differ. They need not contain the base letter's ink, so
            // an accent may take the place of the dot on "i".
            EXPECT_FALSE(Rows(accented, 0, bodyRow - 1) == Rows(base, 0, bodyRow - 1));
            // Small accents may reach row 102 and capital ones row 100, the y of the text itself.
            EXPECT_GE(ink.top, baseline - g.accentTop);
        }
    }
}

// The header bar is a white strip with its interior on rows 5..19 and the texts at y = 3.
TEST_F(TextGlyphs, HeaderTextsStayInsideTheBar) {
    std::vector<std::string> texts;
    for (const char* text : kProgramTexts)
        texts.push_back(Kam(text));
    // Adds the Czech small letters with accents and the common ASCII signs, so a new header text
    // made of these is covered too. Accented capitals are absent: they may use grid height 10,
    // which at size 5 is row y itself, here 3 and so above the interior.
    texts.push_back(Kam("áčďéěíňóřšťúůýž"));
    texts.push_back("abcdefghijklmnopqrstuvwxyz0123456789%.,:()<>");
    for (const std::string& text : texts) {
        SCOPED_TRACE(kam::ToUtf8(text));
        Ink ink = Draw(4, 3, text, 5);
        ASSERT_FALSE(ink.Empty());
        EXPECT_GE(ink.top, 5);
        EXPECT_LE(ink.bottom, 19);
        // Text that starts at column 4 also has to leave the last 4 columns free.
        EXPECT_LT(ink.right, ScreenWidth - 4);
    }
}

// The column of deviations on the results screen is a 20 pixel strip from x = 597.
TEST_F(TextGlyphs, DeviationsFitTheirColumn) {
    for (const char* text : {" 5%", "12%", "100", " 0%", "99%", "48%"}) {
        SCOPED_TRACE(text);
        Ink ink = Draw(597, 200, text, 4);
        ASSERT_FALSE(ink.Empty());
        // The widest of these are 19 pixels, for example "99%" with 6 + 6 + 7. The last column of
        // a glyph cell is empty, so their ink ends at 597 + 17 = 614 at the latest, inside the
        // strip's last column 616.
        EXPECT_GE(ink.left, 597);
        EXPECT_LE(ink.right, 616);
    }
}

// --- registration ----------------------------------------------------------------------------

using TextRegistration = TextScreen;

TEST_F(TextRegistration, FontNameIsFoundWhateverTheCase) {
    for (const char* name : {"litt", "LITT", "Litt", "lItT"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(InstallUserFont(name), litt);
        EXPECT_EQ(GraphResult(), grOk);
    }
    // For an unknown name the error code comes back in place of a font number, and GraphResult
    // reports the same code.
    EXPECT_EQ(InstallUserFont("trip"), grError);
    EXPECT_EQ(GraphResult(), grError);
}

TEST_F(TextRegistration, UnknownFontNumberKeepsTheCurrentStyle) {
    Style(5);
    SetTextStyle(static_cast<int16_t>(litt + 1), HorizDir, 4);
    EXPECT_EQ(GraphResult(), grInvalidFontNum);
    // The refused call asked for size 4, at which "0" is 6 wide. A width of 8 and a size of 5 show
    // that no part of the request was applied.
    EXPECT_EQ(TextWidth("0"), 8);
    EXPECT_EQ(GetTextSize(), 5);
}

// Harmless differences in the file: the font registers again under its number and draws the
// same.
TEST_F(TextRegistration, EquivalentFilesDrawTheSame) {
    auto crlf = [] {
        std::string text;
        for (char c : LittText()) {
            if (c == '\n')
                text += '\r';
            text += c;
        }
        return text;
    };
    // Adds one zero byte, which counts in size(), so the parser does see it. At the end of the
    // file it is accepted, whereas the NulInAComment case further down has to be refused.
    auto withNul = [] { return LittText() + '\0'; };
    auto moreComments = [] {
        std::string text = LittText();
        // Searches from the back to hit the closing END and not the same letters earlier in the
        // file.
        std::size_t end = text.rfind("END");
        return text.substr(0, end) + "\n# end of the glyphs\n\n   \n" + text.substr(end);
    };
    const Specimen expected = DrawSpecimen(5);
    // Each lambda has a type of its own, so they are wrapped in std::function to fit into one
    // list.
    for (auto variant : {std::function<std::string()>(crlf), std::function<std::string()>(withNul),
                         std::function<std::string()>(moreComments)}) {
        const std::string text = variant();
        // Registering again under the same name has to return the old number, because litt and the
        // selected style still refer to it.
        EXPECT_EQ(RegisterBGIfont(text.data(), text.size()), litt);
        EXPECT_EQ(GraphResult(), grOk);
        EXPECT_TRUE(DrawSpecimen(5) == expected);
    }
}

// Each of these spoils the font file in one place.
std::size_t LineStart(const std::string& text, std::string_view code) {
    // Built in steps: GCC 12 at -O3 warns falsely (-Wrestrict) about "\n" + std::string(...).
    std::string line = "\n";
    // The line break before the code and the blank after it restrict the match to a whole code at
    // the start of a line, so a mention inside a comment is not hit. The result skips the line
    // break and points at the code itself.
    line += code;
    line += ' ';
    std::size_t at = text.find(line);
    return at == std::string::npos ? at : at + 1;
}

std::string ReplaceInLine(std::string text, std::string_view code, std::string_view from,
                          std::string_view to) {
    std::size_t line = LineStart(text, code);
    if (line == std::string::npos)
        return text;
    std::size_t at = text.find(from, line);
    // A hit beyond the end of the line belongs to another glyph, so the text is returned
    // unchanged. In a last line without a line break the right-hand side is npos and the hit
    // counts.
    if (at == std::string::npos || at > text.find('\n', line))
        return text;
    return text.replace(at, from.size(), to);
}

std::string RemoveLine(std::string text, std::string_view code) {
    std::size_t line = LineStart(text, code);
    if (line == std::string::npos)
        return text;
    // Removes the line break too, so no blank line stays behind. If there is none, npos + 1 wraps
    // to 0 and the count becomes so large that erase runs to the end of the text.
    return text.erase(line, text.find('\n', line) + 1 - line);
}

// The added line gets its own line break, so END still starts a line and the file is spoiled only
// by the insertion.
std::string InsertBeforeEnd(std::string text, std::string_view line) {
    return text.insert(text.rfind("END"), std::string(line) + "\n");
}

std::string LineOf(const std::string& text, std::string_view code) {
    std::size_t line = LineStart(text, code);
    // The code has to be present: with npos as the start, substr throws std::out_of_range. The
    // line break is not part of the result, as InsertBeforeEnd adds one.
    return text.substr(line, text.find('\n', line) - line);
}

struct SpoiledCase {
    const char* name;
    // Takes the good font text by value, changes its own copy and returns it.
    std::function<std::string(std::string)> spoil;
};

void PrintTo(const SpoiledCase& c, std::ostream* os) {
    *os << c.name;
}

class TextSpoiledFont : public TextScreen, public ::testing::WithParamInterface<SpoiledCase> {};

TEST_P(TextSpoiledFont, IsRefusedAndTheRegisteredFontStays) {
    // Taken before the attempt, so the comparison at the end also notices a font that was partly
    // overwritten before the error was found.
    const Specimen before = DrawSpecimen(5);
    const std::string spoiled = GetParam().spoil(LittText());
    // The helpers return the text unchanged when they do not find their place. Without this check
    // such a case would register the good font and fail with a misleading message.
    ASSERT_NE(spoiled, LittText());

    EXPECT_EQ(RegisterBGIfont(spoiled.data(), spoiled.size()), grInvalidFont);
    EXPECT_EQ(GraphResult(), grInvalidFont);
    EXPECT_EQ(GraphErrorMsg(grInvalidFont), "Invalid font file ()");

    // A spoiled copy under the same name must leave the good font as it was.
    EXPECT_EQ(InstallUserFont("LITT"), litt);
    EXPECT_TRUE(DrawSpecimen(5) == before);
}

// Names become part of the test names, so they have to be unique and consist of letters, digits or
// underscores. Most cases alter one glyph line, which keeps the rest of the file valid and ties
// the refusal to that one rule. The " 6 " patterns include both blanks so that they match the
// advance and not a digit within the code or a coordinate.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSpoiledFont,
    ::testing::Values(
        SpoiledCase{"Empty", [](std::string) { return std::string(); }},
        SpoiledCase{"WrongVersion",
                    [](std::string t) { return t.replace(t.find("LITT 1"), 6, "LITT 2"); }},
        SpoiledCase{"NoHeader", [](std::string t) { return t.erase(t.find("LITT 1"), 7); }},
        SpoiledCase{"CutBeforeEnd", [](std::string t) { return t.substr(0, t.rfind("END")); }},
        SpoiledCase{"CutInTheMiddle", [](std::string t) { return t.substr(0, t.size() / 2); }},
        SpoiledCase{"LettersInTheAdvance",
                    [](std::string t) { return ReplaceInLine(t, "U+0041", " 6 ", " 6x "); }},
        SpoiledCase{"BadCodePoint",
                    [](std::string t) { return ReplaceInLine(t, "U+0041", "U+0041", "U+00G1"); }},
        SpoiledCase{"BadCoordinate",
                    [](std::string t) { return ReplaceInLine(t, "U+0048", "4,0", "4;0"); }},
        SpoiledCase{"ThreeCoordinates",
                    [](std::string t) { return ReplaceInLine(t, "U+0048", "4,0", "4,0,1"); }},
        SpoiledCase{"CoordinateTooHigh",
                    [](std::string t) { return ReplaceInLine(t, "U+0048", "4,8", "4,40"); }},
        SpoiledCase{"CoordinateTooFarLeft",
                    [](std::string t) { return ReplaceInLine(t, "U+0048", "0,4", "-9,4"); }},
        SpoiledCase{"AdvanceTooWide",
                    [](std::string t) { return ReplaceInLine(t, "U+0048", " 6 ", " 60 "); }},
        SpoiledCase{"EmptyStroke",
                    [](std::string t) { return ReplaceInLine(t, "U+0048", " | ", " | | "); }},
        SpoiledCase{"MissingCzechLetter", [](std::string t) { return RemoveLine(t, "U+0159"); }},
        SpoiledCase{"MissingCapitalAccent",
                    [](std::string t) { return RemoveLine(t, "U+016E"); }},
        SpoiledCase{"MissingAsciiSign", [](std::string t) { return RemoveLine(t, "U+007E"); }},
        SpoiledCase{"MissingBlank", [](std::string t) { return RemoveLine(t, "U+0020"); }},
        SpoiledCase{"DuplicateGlyph",
                    [](std::string t) { return InsertBeforeEnd(t, LineOf(t, "U+0041")); }},
        SpoiledCase{"CharacterOutsideTheCodePage",
                    [](std::string t) { return InsertBeforeEnd(t, "U+20AC 6  0,0 4,8"); }},
        SpoiledCase{"GarbageLine",
                    [](std::string t) { return InsertBeforeEnd(t, "\x01\x7f\xfe\xff\x80 zz"); }},
        SpoiledCase{"NulInAComment", [](std::string t) { return t.insert(1, 1, '\0'); }},
        SpoiledCase{"ControlCharacter",
                    [](std::string t) { return InsertBeforeEnd(t, "U+0009 6  0,0 4,0"); }},
        SpoiledCase{"GlyphAfterEnd", [](std::string t) { return t + "U+00B1 6  0,3 4,3\n"; }},
        SpoiledCase{"DisplayDescriptor",
                    [](std::string) {
                        // The driver's bytes are offered as a font. Their length is given
                        // explicitly, because a zero byte among them would otherwise end the
                        // string early.
                        return std::string(reinterpret_cast<const char*>(EgaVgaDriver),
                                           EgaVgaDriverSize);
                    }}),
    [](const ::testing::TestParamInfo<SpoiledCase>& info) { return std::string(info.param.name); });

// --- clipping --------------------------------------------------------------------------------

struct ClipCase {
    const char* name;
    // The position given to OutTextXY; it may lie outside the screen.
    int x;
    int y;
};

void PrintTo(const ClipCase& c, std::ostream* os) {
    *os << c.name << " at " << c.x << "," << c.y;
}

class TextClipping : public TextScreen, public ::testing::WithParamInterface<ClipCase> {};

// Text partly off the screen draws exactly the visible part of the same text drawn in full:
// nothing wraps onto the other end of a row or another row.
TEST_P(TextClipping, DrawsOnlyTheVisiblePart) {
    const ClipCase& c = GetParam();
    // Wide letters, one with a descender and a capital with an accent, so that there is ink near
    // every side of the text for an edge to cut.
    const std::string text = Kam("WMgŽ%");
    const int refX = 300;
    const int refY = 200;
    // The reference position is far enough from the edges for the whole text to fit, so this
    // picture is complete.
    Draw(refX, refY, text, 5);
    const std::vector<uint8_t> full = Snapshot();
    Ink ink = Draw(c.x, c.y, text, 5);
    // Every position leaves at least one visible pixel; otherwise a text that was not drawn would
    // match an empty expectation.
    ASSERT_FALSE(ink.Empty());
    const std::vector<uint8_t> clipped = Snapshot();
    int mismatches = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            // Maps a screen pixel back to the same point of the reference text. With the text at x
            // = -9, column 0 corresponds to reference column 309, so the first nine columns have
            // to be missing.
            int sx = x - c.x + refX;
            int sy = y - c.y + refY;
            bool inside = sx >= 0 && sx < ScreenWidth && sy >= 0 && sy < ScreenHeight;
            // Points with no counterpart in the reference have to be background. This is what
            // catches ink that wrapped to the other end of a row.
            uint8_t expected = inside ? full[sy * ScreenWidth + sx] : 0;
            // Counts every mismatch but describes only the first five, so a shifted text does not
            // flood the output.
            if (clipped[y * ScreenWidth + x] != expected && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The positions cut each side, two corners, and the two limits where little is left. At x = 639
// only the first column of the text is visible; at y = 466 the baseline, 13 rows lower, falls on
// row 479 and only the descender is cut.
INSTANTIATE_TEST_SUITE_P(
    Edges, TextClipping,
    ::testing::Values(ClipCase{"Left", -9, 100}, ClipCase{"Right", 622, 100},
                      ClipCase{"Top", 100, -7}, ClipCase{"Bottom", 100, 470},
                      ClipCase{"TopLeft", -20, -9}, ClipCase{"BottomRight", 610, 466},
                      ClipCase{"LastColumn", 639, 300}, ClipCase{"LastRow", 300, 466}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

using TextOffScreen = TextScreen;

TEST_F(TextOffScreen, FarAwayDrawsNothing) {
    const std::string text = Kam("průměrná odchylka: 2.3");
    struct Place {
        int x;
        int y;
    };
    // The text has 22 characters of at most 12 pixels, so it is under 270 pixels wide and ends
    // well before column 0 when it starts at -2000. The last place does not fit into 16 bits, so
    // the coordinates must not be assumed to be that small.
    for (Place p : {Place{-2000, 100}, Place{5000, 100}, Place{100, -1000}, Place{100, 3000},
                    Place{-100000, -100000}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        for (int size : {4, 5})
            EXPECT_TRUE(Draw(p.x, p.y, text, size).Empty());
    }
}

// A line longer than the screen is cut at the right edge; the part beyond it does not come back
// on the left of the rows below.
TEST_F(TextOffScreen, LongLineIsCutAtTheRightEdge) {
    // The blanks keep the first 12 * 8 = 96 columns free of ink, so anything that wrapped to the
    // left end of a row would stand out there. The 120 letters after them take 1440 pixels, far
    // more than the screen has.
    std::string text(12, ' ');
    for (int i = 0; i < 60; ++i)
        text += "WM";
    Ink ink = Draw(0, 100, text, 5);
    ASSERT_FALSE(ink.Empty());
    // TextWidth measures at size 5 here, because Draw left that size selected.
    EXPECT_GE(ink.left, TextWidth(std::string(12, ' ')));
    // The 46th letter starts at 96 + 45 * 12 = 636 and is cut in the middle, so ink has to reach
    // the very last column. A letter dropped whole for not fitting would fail here.
    EXPECT_EQ(ink.right, ScreenWidth - 1);
    EXPECT_GE(ink.top, 100);
    // 15 rows below the start is the lowest row a glyph uses at size 5; ink any lower would have
    // come from the part that was cut off.
    EXPECT_LE(ink.bottom, 100 + 15);
}

} // namespace
