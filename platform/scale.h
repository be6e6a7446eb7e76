// Where the 640x480 picture goes on a screen, a window or a page of any size; the same rule for
// every backend that scales it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// --- Painting the picture into an output of 32-bit pixels ---------------------------------------
// Shared by the backends that scale the picture themselves (the X11 and Wayland windows, the
// Windows one), so that every one shows the same pixels: each output pixel shows the picture
// pixel under its middle (nearest neighbour, as the page's browser scales it), so at a
// whole-number scale every picture pixel is an exact square block, and a picture shown smaller
// than itself (down to half its size) keeps its edges.
struct PictureScaler {
    PictureScale fit;
    uint32_t colours[16] = {};            // the palette in the output's pixel format
    std::vector<uint16_t> columnSource{}; // the picture column of each output column
    // Two output pixels at once: two picture pixels side by side (index a | b << 4), and one
    // picture pixel twice.
    uint64_t pairs[256] = {};
    uint64_t doubled[16] = {};
};

// Prepares a scaler for the picture at `fit` in the given colours.
void PrepareScaler(PictureScaler& scaler, const PictureScale& fit, const uint32_t colours[16]);

// The first output row of picture row r, counted from the picture's top (r = ScreenHeight: the
// picture's height). A row shown smaller than itself may get none.
int PictureRowTop(int r, const PictureScale& fit);

// Writes picture rows first..last into the output: `output` points at the output's top-left pixel,
// `pitch` bytes from one output row to the next.
void ScaleRows(const PictureScaler& scaler, const uint8_t* picture, int first, int last,
               uint8_t* output, std::size_t pitch);

// The whole output of width x height: the picture, black around it.
void ScaleAll(const PictureScaler& scaler, const uint8_t* picture, uint8_t* output,
              std::size_t pitch, int width, int height, uint32_t black);
