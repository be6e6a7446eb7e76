// The rule that places the picture on outputs of every size.
#include "platform/scale.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks where FitPicture puts the picture in an output and which window size PictureWindowSize
// picks for an area. The FitPicture cases come from a text file that TableCases reads when the
// suite is instantiated, one test per row; the window sizes are listed in their test.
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
    std::ifstream in(ODHAD_FIT_CASES);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream row(line);
        FitCase c{};
        row >> c.width >> c.height >> c.want.scale >> c.want.x >> c.want.y >> c.want.width >>
            c.want.height;
        // The stream fails if one of the seven numbers is missing or malformed, and the row is
        // then reported instead of silently dropped.
        if (row)
            cases.push_back(c);
        else
            ADD_FAILURE() << "unreadable row in " << ODHAD_FIT_CASES << ": " << line;
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Outputs, FitPictureTest, ::testing::ValuesIn(TableCases()),
                         [](const auto& info) {
                             // Test names can't contain a minus sign, so a negative width is
                             // written as 0; the index keeps names unique.
                             return std::to_string(info.param.width < 0 ? 0 : info.param.width) +
                                    "x" + std::to_string(info.param.height) + "_" +
                                    std::to_string(info.index);
                         });

// A file that can't be opened just gives an empty list, which this test turns into a failure.
TEST(FitPictureTable, HasTheCases) {
    EXPECT_FALSE(TableCases().empty()) << "no cases read from " << ODHAD_FIT_CASES;
}

TEST(PictureWindowSize, TheLargestWholeScaleThatFitsOrSmallerThanThePicture) {
    const struct {
        int areaWidth, areaHeight, width, height;
    } cases[] = {
        {1904, 1032, 1280, 960},  {1264, 976, 640, 480}, {1904, 1392, 1280, 960},
        {1936, 1456, 1920, 1440}, {640, 480, 640, 480},  {624, 432, 576, 432},
        {584, 352, 469, 352},     {1, 1, 1, 1},
    };
    // In 1904x1032 a scale of 3 would need 1920x1440, so 2 gives 1280x960. Below 640x480 the shape
    // is kept instead: height 352 gives 352 * 4 / 3 = 469.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.areaWidth) + "x" + std::to_string(c.areaHeight));
        int w = 0;
        int h = 0;
        PictureWindowSize(c.areaWidth, c.areaHeight, w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

} // namespace
