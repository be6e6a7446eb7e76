// Where the 640x480 picture goes on a screen, a window or a page of any size; the same rule for
// every backend that scales it.
#pragma once

struct PictureScale {
    // The whole-number scale, or 0 when the picture is stretched by a fraction.
    int scale = 0;
    // The picture's rectangle within the output, centred; black around it.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Whole-number scales keep every pixel the same size, so from 2x up the picture gets the largest
// one that fits. Below that a whole number would leave much of the screen unused, and the picture
// fills the output's width or height at 4:3 instead (each pixel repeated by nearest neighbour),
// below 1x too when the output is smaller than the picture. An empty output gives an empty
// rectangle.
PictureScale FitPicture(int outputWidth, int outputHeight);

// The inner size of a window for the picture in an area (the desktop's usable area less the
// window manager's frame): the largest whole-number scale that fits, at least 1x; in an area
// smaller than the picture, the largest 4:3 size within it, so that the whole picture shows.
void PictureWindowSize(int areaWidth, int areaHeight, int& width, int& height);
