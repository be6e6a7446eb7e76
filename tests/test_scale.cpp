// The rule that places the picture on outputs of every size.
#include "platform/scale.h"

#include <gtest/gtest.h>

namespace {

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

INSTANTIATE_TEST_SUITE_P(
    Outputs, FitPictureTest,
    ::testing::Values(
        FitCase{640, 480, {1, 0, 0, 640, 480}}, FitCase{1920, 1080, {2, 320, 60, 1280, 960}},
        FitCase{1280, 1024, {2, 0, 32, 1280, 960}}, FitCase{1280, 960, {2, 0, 0, 1280, 960}},
        FitCase{1440, 960, {2, 80, 0, 1280, 960}}, FitCase{2560, 1440, {3, 320, 0, 1920, 1440}},
        FitCase{3840, 2160, {4, 640, 120, 2560, 1920}},
        // Just short of 2x: the full height or width, as before.
        FitCase{1366, 768, {0, 171, 0, 1024, 768}}, FitCase{1279, 1024, {0, 0, 32, 1279, 959}},
        FitCase{1024, 768, {0, 0, 0, 1024, 768}}, FitCase{800, 600, {0, 0, 0, 800, 600}},
        // Smaller than the picture: shrunk, never cut.
        FitCase{600, 400, {0, 33, 0, 533, 400}}, FitCase{320, 480, {0, 0, 120, 320, 240}},
        FitCase{0, 480, {0, 0, 0, 0, 0}}, FitCase{-5, 10, {0, 0, 0, 0, 0}},
        // One pixel short of 2x both ways: the full height, the width rounded down.
        FitCase{1279, 959, {0, 0, 0, 1278, 959}},
        // Portrait and smaller than the picture: the width decides.
        FitCase{480, 640, {0, 0, 140, 480, 360}}),
    [](const auto& info) {
        return std::to_string(info.param.width < 0 ? 0 : info.param.width) + "x" +
               std::to_string(info.param.height) + "_" + std::to_string(info.index);
    });

TEST(PictureWindowSize, TheLargestWholeScaleThatFitsOrSmallerThanThePicture) {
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

} // namespace
