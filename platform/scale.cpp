/*
 * Scales the 640 x 480 picture of colour numbers to an output of 32-bit pixels. FitPicture decides
 * size and place, PrepareScaler turns that fit and the palette into lookup tables, and ScaleRows
 * draws picture rows from them. ScaleAll adds the black bars around the picture and then draws all
 * of it. The tables hold copies, so a new fit or palette needs PrepareScaler again before the next
 * drawing.
 */
#include "platform/scale.h"

#include "platform/graph.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// From twice the size up only whole factors are used, so that all pixels stay equally large: 1920
// x 1080 gives factor 2, 1280 x 960 at (320, 60). Below that the picture fills one dimension: 1000
// x 700 gives 933 x 700 at (33, 0).
PictureScale FitPicture(int outputWidth, int outputHeight) {
    PictureScale fit;
    if (outputWidth <= 0 || outputHeight <= 0)
        return fit;
    const int whole = std::min(outputWidth / ScreenWidth, outputHeight / ScreenHeight);
    if (whole >= 2) {
        fit.scale = whole;
        fit.width = whole * ScreenWidth;
        // The products below are 64-bit, so that a large output cannot overflow them.
        fit.height = whole * ScreenHeight;
    } else if (int64_t(outputWidth) * ScreenHeight > int64_t(outputHeight) * ScreenWidth) {
        // Wider than 4:3: the full height, bars left and right.
        fit.height = outputHeight;
        fit.width = static_cast<int>(int64_t(outputHeight) * ScreenWidth / ScreenHeight);
    } else {
        fit.width = outputWidth;
        fit.height = static_cast<int>(int64_t(outputWidth) * ScreenHeight / ScreenWidth);
    }
    // An exact fit comes through the branches for fractions, since the whole factor there starts
    // at 2. Marking it as scale 1 gives it the faster copy in ScaleRows.
    if (fit.scale == 0 && fit.width == ScreenWidth && fit.height == ScreenHeight)
        fit.scale = 1;
    fit.x = (outputWidth - fit.width) / 2;
    fit.y = (outputHeight - fit.height) / 2;
    return fit;
}

// Unlike FitPicture, this prefers factor 1 to a fraction above it: an area of 1000 x 700 gives 640
// x 480. Only a smaller area gives a fraction, 500 x 400 becoming 500 x 375, and neither side ever
// falls below 1.
void PictureWindowSize(int areaWidth, int areaHeight, int& width, int& height) {
    const int whole = std::min(areaWidth / ScreenWidth, areaHeight / ScreenHeight);
    if (whole >= 1) {
        width = whole * ScreenWidth;
        height = whole * ScreenHeight;
        return;
    }
    PictureScale fit = FitPicture(std::max(areaWidth, 1), std::max(areaHeight, 1));
    width = std::max(fit.width, 1);
    height = std::max(fit.height, 1);
}

void PrepareScaler(PictureScaler& scaler, const PictureScale& fit, const uint32_t colours[16]) {
    scaler.fit = fit;
    for (int i = 0; i < 16; ++i)
        scaler.colours[i] = colours[i];
    // As they lie in memory: the first pixel at the lower address.
    for (int a = 0; a < 16; ++a) {
        const uint32_t twice[2] = {colours[a], colours[a]};
        std::memcpy(&scaler.doubled[a], twice, 8);
        // The left pixel is the low half of the index: colours 3 and 5 lie at 3 + 5 * 16 = 83.
        // ScaleRows must build its index the same way.
        for (int b = 0; b < 16; ++b) {
            const uint32_t pair[2] = {colours[a], colours[b]};
            std::memcpy(&scaler.pairs[a | b << 4], pair, 8);
        }
    }
    scaler.columnSource.resize(static_cast<std::size_t>(std::max(fit.width, 0)));
    // Each output column shows the picture column under its middle, as nearest-neighbour
    // scaling does everywhere (the browser's too): a picture shown smaller than itself (down to
    // half its size) keeps its first and its last column.
    for (int x = 0; x < fit.width; ++x)
        scaler.columnSource[static_cast<std::size_t>(x)] =
            static_cast<uint16_t>(int64_t(2 * x + 1) * ScreenWidth / (2 * int64_t(fit.width)));
}

// Adding 959 before dividing by 960 rounds up, and for r from 0 the sum is never negative. At
// height 720, rows 0 to 3 start at 0, 1, 3 and 4, so row 1 is shown twice. Row 480 gives the
// height itself, which closes the last row without a gap.
int PictureRowTop(int r, const PictureScale& fit) {
    // The first output row whose middle lies in picture row r: y + 1/2 >= r * height / 480.
    const int64_t twice = 2 * int64_t(r) * fit.height - ScreenHeight;
    return static_cast<int>((twice + 2 * ScreenHeight - 1) / (2 * ScreenHeight));
}

// Rows first to last are picture rows, both included, and are cut to the picture. The pitch is in
// bytes and may exceed the width of a line.
void ScaleRows(const PictureScaler& scaler, const uint8_t* picture, int first, int last,
               uint8_t* output, std::size_t pitch) {
    const PictureScale& fit = scaler.fit;
    if (fit.width <= 0 || fit.height <= 0)
        return;
    first = std::max(first, 0);
    last = std::min(last, ScreenHeight - 1);
    const auto rowAt = [&](int y) {
        return reinterpret_cast<uint32_t*>(output + static_cast<std::size_t>(fit.y + y) * pitch) +
               fit.x;
    };
    const std::size_t bytes = static_cast<std::size_t>(fit.width) * 4;
    for (int r = first; r <= last; ++r) {
        const int top = PictureRowTop(r, fit);
        const int bottom = PictureRowTop(r + 1, fit);
        if (top == bottom)
            continue; // a picture shown smaller than itself leaves rows out
        uint32_t* line = rowAt(top);
        const uint8_t* source = picture + static_cast<std::size_t>(r) * ScreenWidth;
        if (fit.scale == 1) {
            // Two pixels go out with each 8-byte copy, which relies on an even picture width.
            for (int x = 0; x < ScreenWidth; x += 2)
                std::memcpy(line + x, &scaler.pairs[(source[x] & 15) | (source[x + 1] & 15) << 4],
                            8);
        } else if (fit.scale == 2) {
            for (int x = 0; x < ScreenWidth; ++x)
                std::memcpy(line + 2 * x, &scaler.doubled[source[x] & 15], 8);
        } else if (fit.scale > 2) {
            uint32_t* to = line;
            for (int x = 0; x < ScreenWidth; ++x) {
                const uint32_t colour = scaler.colours[source[x] & 15];
                for (int k = 0; k < fit.scale; ++k)
                    *to++ = colour;
            }
        } else {
            for (int x = 0; x < fit.width; ++x)
                line[x] =
                    scaler.colours[source[scaler.columnSource[static_cast<std::size_t>(x)]] & 15];
        }
        // The colours are looked up once per picture row; its other output rows are copies of the
        // first.
        for (int y = top + 1; y < bottom; ++y)
            std::memcpy(rowAt(y), line, bytes);
    }
}

void ScaleAll(const PictureScaler& scaler, const uint8_t* picture, uint8_t* output,
              std::size_t pitch, int width, int height, uint32_t black) {
    const PictureScale& fit = scaler.fit;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(output + static_cast<std::size_t>(y) * pitch);
        // Only the bars are filled here, as ScaleRows covers the rest. At 1000 x 700 they are
        // columns 0 to 32 and 966 to 999. A fit without height makes the whole output black.
        if (y < fit.y || y >= fit.y + fit.height) {
            std::fill(line, line + width, black);
        } else {
            std::fill(line, line + std::max(fit.x, 0), black);
            std::fill(line + std::min(fit.x + fit.width, width), line + width, black);
        }
    }
    ScaleRows(scaler, picture, 0, ScreenHeight - 1, output, pitch);
}
