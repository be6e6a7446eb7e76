// Where the 640x480 picture goes in an area of the screen: scaled by the largest whole number
// that fits when that is 2 or more, so that every picture pixel is an equal square block;
// below that as large as fits at 4:3 (nearest neighbour). Centred; the rest is black.
#pragma once

#include "platform/graph.h"

struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    constexpr bool operator==(const PictureRect&) const = default;
};

constexpr PictureRect FitPicture(int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    int scale =
        width / ScreenWidth < height / ScreenHeight ? width / ScreenWidth : height / ScreenHeight;
    int w = 0;
    int h = 0;
    if (scale >= 2) {
        w = ScreenWidth * scale;
        h = ScreenHeight * scale;
    } else if (width * ScreenHeight >= height * ScreenWidth) {
        h = height; // wider than 4:3: the height decides
        w = height * ScreenWidth / ScreenHeight;
    } else {
        w = width;
        h = width * ScreenHeight / ScreenWidth;
    }
    return {(width - w) / 2, (height - h) / 2, w, h};
}
