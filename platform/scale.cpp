/*
 * Works out in integers where the picture lies in an output and how large its window should be;
 * PictureWindowSize turns to FitPicture only when not even 1x fits.
 */
#include "platform/scale.h"

#include "platform/graph.h"

#include <algorithm>
#include <cstdint>

PictureScale FitPicture(int outputWidth, int outputHeight) {
    PictureScale fit;
    if (outputWidth <= 0 || outputHeight <= 0)
        return fit;
    const int whole = std::min(outputWidth / ScreenWidth, outputHeight / ScreenHeight);
    if (whole >= 2) {
        fit.scale = whole;
        fit.width = whole * ScreenWidth;
        fit.height = whole * ScreenHeight;
    } else if (int64_t(outputWidth) * ScreenHeight > int64_t(outputHeight) * ScreenWidth) {
        // Wider than 4:3: the full height, bars left and right.
        fit.height = outputHeight;
        // An output of 1000 x 600 gives 600 * 640 / 480 = 800 wide, with bars of 100. The product
        // is 64-bit so that it cannot overflow.
        fit.width = static_cast<int>(int64_t(outputHeight) * ScreenWidth / ScreenHeight);
    } else {
        fit.width = outputWidth;
        fit.height = static_cast<int>(int64_t(outputWidth) * ScreenHeight / ScreenWidth);
    }
    if (fit.scale == 0 && fit.width == ScreenWidth && fit.height == ScreenHeight)
        fit.scale = 1;
    fit.x = (outputWidth - fit.width) / 2;
    fit.y = (outputHeight - fit.height) / 2;
    return fit;
}

void PictureWindowSize(int areaWidth, int areaHeight, int& width, int& height) {
    const int whole = std::min(areaWidth / ScreenWidth, areaHeight / ScreenHeight);
    if (whole >= 1) {
        width = whole * ScreenWidth;
        height = whole * ScreenHeight;
        return;
    }
    PictureScale fit = FitPicture(std::max(areaWidth, 1), std::max(areaHeight, 1));
    // Rounding down can leave a side of 0: a 1 x 1 area gives 1 x 0, raised here to 1 x 1.
    width = std::max(fit.width, 1);
    height = std::max(fit.height, 1);
}
