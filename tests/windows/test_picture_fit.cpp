// Where the Windows program puts its picture on a screen or in a window.
#include "platform/win32/picture_fit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
    int width;
    int height;
    PictureRect picture;
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height;
}

class FitPictureTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPictureTest, PlacesThePicture) {
    const FitCase& c = GetParam();
    EXPECT_EQ(FitPicture(c.width, c.height), c.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FitPictureTest,
    ::testing::Values(FitCase{640, 480, {0, 0, 640, 480}},   // 1:1
                      FitCase{800, 600, {0, 0, 800, 600}},   // below 2x: the whole height
                      FitCase{1024, 768, {0, 0, 1024, 768}}, //
                      FitCase{
                          1366, 768, {171, 0, 1024, 768}},   // wider than 4:3: bars left and right
                      FitCase{1279, 959, {0, 0, 1278, 959}}, // just short of 2x: still filled
                      FitCase{1280, 960, {0, 0, 1280, 960}}, // 2x exactly
                      FitCase{1920, 1080, {320, 60, 1280, 960}},   // 2x, not 2.25x
                      FitCase{1280, 1024, {0, 32, 1280, 960}},     // 2x, bars above and below
                      FitCase{2560, 1440, {320, 0, 1920, 1440}},   // 3x
                      FitCase{3840, 2160, {640, 120, 2560, 1920}}, // 4x
                      FitCase{600, 400, {33, 0, 533, 400}},  // smaller than the picture: shrunk
                      FitCase{480, 640, {0, 140, 480, 360}}, // portrait: the width decides
                      FitCase{0, 480, {0, 0, 0, 0}},         // minimised
                      FitCase{-5, 10, {0, 0, 0, 0}}),
    [](const auto& info) {
        return std::to_string(info.index) + "_" +
               (info.param.width < 0
                    ? std::string("negative")
                    : std::to_string(info.param.width) + "x" + std::to_string(info.param.height));
    });

} // namespace
