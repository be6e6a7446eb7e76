// The rule that places the picture on outputs of every size.
#include "platform/scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the geometry of the 640 by 480 picture on outputs of many sizes, and the scaler that
// paints it. FitPicture is compared with a table read from a file and PictureWindowSize with fixed
// cases. For painting, ScalerFor builds a scaler from the fit, the picture is scaled into an
// Output, and each pixel is compared with Expected, which works out the source pixel separately in
// floating point. PictureRowTop is tested against the same middle-of-pixel rule, as the partial
// repaint of ScaleRows depends on it.
struct FitCase {
    int width;
    int height;
    PictureScale want;
};

class FitPictureTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPictureTest, PlacesThePicture) {
    const FitCase& c = GetParam();
    PictureScale got = FitPicture(c.width, c.height);
    EXPECT_EQ(got.scale, c.want.scale);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
}

// The cases, from the table that the page's script is checked against too.
std::vector<FitCase> TableCases() {
    std::vector<FitCase> cases;
    // A file that can't be opened gives no lines and so an empty list, which HasTheCases turns
    // into a failure.
    std::ifstream in(ODHAD_FIT_CASES);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream row(line);
        FitCase c{};
        row >> c.width >> c.height >> c.want.scale >> c.want.x >> c.want.y >> c.want.width >>
            c.want.height;
        // The stream is false if any of the seven numbers is missing or malformed. Reaching the
        // end of the line right after the last number doesn't count as a failure.
        if (row)
            cases.push_back(c);
        else
            ADD_FAILURE() << "unreadable row in " << ODHAD_FIT_CASES << ": " << line;
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Outputs, FitPictureTest, ::testing::ValuesIn(TableCases()),
                         [](const auto& info) {
                             // Test names may not contain a minus sign, so a negative width is
                             // written as 0. The index keeps names distinct when sizes repeat.
                             return std::to_string(info.param.width < 0 ? 0 : info.param.width) +
                                    "x" + std::to_string(info.param.height) + "_" +
                                    std::to_string(info.index);
                         });

// An empty table would generate no FitPictureTest at all, and nothing would fail without this
// test.
TEST(FitPictureTable, HasTheCases) {
    EXPECT_FALSE(TableCases().empty()) << "no cases read from " << ODHAD_FIT_CASES;
}

TEST(PictureWindowSize, TheLargestWholeScaleThatFitsOrSmallerThanThePicture) {
    // An area of 1904 by 1032 has room for scale 2 but not 3, hence 1280 by 960. In 584 by 352 not
    // even scale 1 fits, so the height decides: 352 * 4 / 3 is 469 after rounding down.
    const struct {
        int areaWidth, areaHeight, width, height;
    } cases[] = {
        {1904, 1032, 1280, 960},  {1264, 976, 640, 480}, {1904, 1392, 1280, 960},
        {1936, 1456, 1920, 1440}, {640, 480, 640, 480},  {624, 432, 576, 432},
        {584, 352, 469, 352},     {1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.areaWidth) + "x" + std::to_string(c.areaHeight));
        int w = 0;
        int h = 0;
        PictureWindowSize(c.areaWidth, c.areaHeight, w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

// --- Painting the picture into an output -------------------------------------------------------

// A picture with a different colour number in every neighbouring pixel, so that a pixel shown
// in the wrong place shows.
std::vector<uint8_t> NoisyPicture() {
    std::vector<uint8_t> picture(640 * 480);
    // Seeded with a constant, so a failing pixel can be found again in the next run.
    std::mt19937 rng(7);
    for (uint8_t& p : picture)
        p = static_cast<uint8_t>(rng() % 16);
    return picture;
}

// The colour number c as an output pixel: distinct, and none of them black.
uint32_t ColourOf(int c) {
    // The high byte keeps all 16 values apart from kBlack and from the 0xDEADBEEF fill, so a wrong
    // pixel tells where it came from.
    return 0x01000000u | static_cast<uint32_t>(c);
}
// A marker rather than real black: it shows that the caller's value is used for the margins.
constexpr uint32_t kBlack = 0x02000000u;

// An output image in memory with 32-bit pixels, row after row without padding. The fill value
// marks pixels that nothing has written yet.
struct Output {
    int width;
    int height;
    std::vector<uint32_t> pixels;
    explicit Output(int w, int h, uint32_t fill = 0xDEADBEEF)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(pixels.data()); }
    // In bytes, not pixels.
    std::size_t Pitch() const { return static_cast<std::size_t>(width) * 4; }
    uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

PictureScaler ScalerFor(int width, int height) {
    uint32_t colours[16];
    for (int c = 0; c < 16; ++c)
        colours[c] = ColourOf(c);
    PictureScaler scaler;
    PrepareScaler(scaler, FitPicture(width, height), colours);
    return scaler;
}

// What an output pixel must show: black outside the picture's rectangle, inside it the picture
// pixel under the output pixel's middle.
uint32_t Expected(const std::vector<uint8_t>& picture, const PictureScale& fit, int x, int y) {
    if (x < fit.x || x >= fit.x + fit.width || y < fit.y || y >= fit.y + fit.height)
        return kBlack;
    // Adding 0.5 takes the middle of the output pixel. At width 1280, offset 3 gives 3.5 * 640 /
    // 1280 = 1.75, so column 1. At width 576, offset 3 gives column 3 and offset 4 gives column 5;
    // column 4 isn't shown.
    const int px = static_cast<int>(std::floor((x - fit.x + 0.5) * 640.0 / fit.width));
    const int py = static_cast<int>(std::floor((y - fit.y + 0.5) * 480.0 / fit.height));
    return ColourOf(picture[static_cast<std::size_t>(py) * 640 + px]);
}

class ScaleAllTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ScaleAllTest, EveryOutputPixelShowsThePicturePixelUnderItsMiddle) {
    const auto [width, height] = GetParam();
    const std::vector<uint8_t> picture = NoisyPicture();
    const PictureScaler scaler = ScalerFor(width, height);
    Output out(width, height);
    ScaleAll(scaler, picture.data(), out.Bytes(), out.Pitch(), width, height, kBlack);
    // Counts all wrong pixels but describes only the first three, as a broken scaler could
    // otherwise print a message for each pixel.
    long wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (out.At(x, y) != Expected(picture, scaler.fit, x, y) && wrong++ < 3)
                ADD_FAILURE() << "output pixel " << x << "," << y;
    EXPECT_EQ(wrong, 0);
    // A picture shown smaller than itself, but not below half its size, keeps its corners.
    const PictureScale& f = scaler.fit;
    // In a strongly reduced picture the first output pixel lies over a later column: at width 100
    // its middle falls on 0.5 * 6.4 = 3.2, column 3.
    if (f.width < 320)
        return;
    EXPECT_EQ(out.At(f.x, f.y), ColourOf(picture[0]));
    EXPECT_EQ(out.At(f.x + f.width - 1, f.y + f.height - 1), ColourOf(picture[640 * 480 - 1]));
}

// The sizes cover the picture's own size, larger and smaller outputs, and shapes other than 4:3
// that leave margins.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ScaleAllTest,
    ::testing::Values(std::pair{640, 480}, std::pair{1280, 1024}, std::pair{1920, 1080},
                      std::pair{1366, 768}, std::pair{1024, 768}, std::pair{800, 600},
                      std::pair{576, 432}, std::pair{469, 352}, std::pair{100, 75}),
    [](const auto& info) {
        return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
    });

TEST(ScaleRows, WritesTheOutputRowsOfThoseRowsAndNothingElse) {
    const std::vector<uint8_t> picture = NoisyPicture();
    for (auto [width, height] :
         {std::pair{1280, 1024}, std::pair{1366, 768}, std::pair{576, 432}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const PictureScaler scaler = ScalerFor(width, height);
        const PictureScale& fit = scaler.fit;
        Output out(width, height, 0xDEADBEEF);
        // The last row is included: 130 is painted too, so the painted area ends where row 131
        // begins.
        ScaleRows(scaler, picture.data(), 100, 130, out.Bytes(), out.Pitch());
        const int top = fit.y + PictureRowTop(100, fit);
        const int bottom = fit.y + PictureRowTop(131, fit);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Everything else, the margins beside the picture included, must still hold the
                // fill value.
                const bool written = y >= top && y < bottom && x >= fit.x && x < fit.x + fit.width;
                ASSERT_EQ(out.At(x, y), written ? Expected(picture, fit, x, y) : 0xDEADBEEF)
                    << "output pixel " << x << "," << y;
            }
    }
}

TEST(PictureRowTop, SplitsTheOutputAmongThePictureRows) {
    for (int height : {480, 960, 768, 432, 75, 1440}) {
        SCOPED_TRACE(height);
        // All these heights are multiples of 3, so the width is exactly 4:3.
        const PictureScale fit = FitPicture(height * 4 / 3, height);
        // With both ends fixed and the tops never decreasing, the picture rows cover the output
        // without gap or overlap. 480 is a valid argument, one past the last row.
        EXPECT_EQ(PictureRowTop(0, fit), 0);
        EXPECT_EQ(PictureRowTop(480, fit), fit.height);
        for (int r = 0; r < 480; ++r) {
            // Equal tops are allowed: when the picture is reduced, some rows get no output row. At
            // height 75 the first output row shows picture row 3, so rows 0 to 2 have none.
            EXPECT_LE(PictureRowTop(r, fit), PictureRowTop(r + 1, fit));
            // The output rows of picture row r are those whose middle lies in it.
            for (int y = PictureRowTop(r, fit); y < PictureRowTop(r + 1, fit); ++y)
                ASSERT_EQ(static_cast<int>(std::floor((y + 0.5) * 480.0 / fit.height)), r);
        }
    }
}

} // namespace
