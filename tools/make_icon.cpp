// Draws the program's icon with its own graphics on the headless backend and writes it as a PNG:
//     odhad_make_icon [--maskable] <size> <file.png>
// --maskable draws it for a home screen that cuts the icon to its own shape (a circle, a rounded
// square): the square filled with the picture's grey, the icon small enough in its middle to
// stay whole inside the circle of 80 % of the size. Sizes above the screen's height are drawn at
// half the size with each pixel doubled.
// The icon is the pie of the tasks: a white disc with a blue outline and a blue slice, and at
// the larger sizes the red arc beside it that shows which way the slice grows. Black is not
// used, so it stays transparent around the picture.
#include "assets/resources.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "platform/png.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kTransparent = 0; // the colour of the freshly opened screen
constexpr int kBackground = 7;      // the grey behind the program's screens
constexpr int kSliceDegrees = 144;  // 40 %, clearly less than half at a glance

void Disc(int x, int y, int radius, int color) {
    SetColor(static_cast<int16_t>(color));
    SetFillStyle(SolidFill, static_cast<int16_t>(color));
    PieSlice(x, y, 0, 360, radius);
}

// The guide arc: a red sector with the inner part wiped away again leaves a ring sector, with
// an arrowhead at its counter-clockwise end, as the tasks draw it beside the pie.
void GuideArc(int x, int y, int radius, int thickness, int head, int background) {
    constexpr int kFrom = 8;
    constexpr int kTo = 58;
    SetColor(4);
    SetFillStyle(SolidFill, 4);
    PieSlice(x, y, kFrom, kTo, radius);
    SetColor(static_cast<int16_t>(background));
    SetFillStyle(SolidFill, static_cast<int16_t>(background));
    PieSlice(x, y, kFrom - 1, kTo + 1, radius - thickness);

    // The arrowhead is a narrow red slice with its point just past the end of the arc, opening
    // back along the arc: the direction of travel there is kTo + 90 degrees.
    constexpr int kTip = kTo + 4;
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    const double r = radius - (thickness - 1) / 2.0;
    const int tx = x + static_cast<int>(std::lround(r * std::cos(kTip * kRadians)));
    const int ty = y - static_cast<int>(std::lround(r * std::sin(kTip * kRadians)));
    const int back = kTip - 90 + 360;
    SetColor(4);
    SetFillStyle(SolidFill, 4);
    PieSlice(tx, ty, back - 24, back + 24, head);
}

// The icon of size x size pixels with its top left corner at (left, top) of the screen, over
// the colour background.
void DrawIcon(int size, int left, int top, int background) {
    // A disc has an odd width; on an even size the spare column and row go right and down. Where
    // the arc fits, the pie moves left and down to leave it the top right corner.
    const int margin = std::max(1, size / 32);
    const bool arc = size >= 48;
    const int outline = std::max(1, size / 48);
    const int half = (size - 1) / 2;
    const int x = arc ? size * 3 / 7 : half;
    const int y = arc ? size - 1 - half + size / 16 : half;
    const int radius = arc ? size * 3 / 8 : half - margin + 1;

    // The arc first, as in the tasks: wiping the inside of its ring must not touch the pie.
    if (arc)
        GuideArc(left + x, top + y, std::min(size - 1 - margin - x, y - margin),
                 std::max(1, size / 30), std::max(3, size / 9), background);
    const int cx = left + x;
    const int cy = top + y;
    Disc(cx, cy, radius, 1);
    Disc(cx, cy, radius - outline, 15);
    SetColor(1);
    SetFillStyle(SolidFill, 1);
    PieSlice(cx, cy, 0, kSliceDegrees, radius);
}

// The icon's colour numbers, row by row: the icon alone on transparency, or the maskable one.
bool IconPixels(int size, bool maskable, std::vector<uint8_t>& pixels) {
    headless::Reset();
    if (RegisterBGIdriver(EgaVgaDriver, EgaVgaDriverSize) < 0)
        return false;
    int16_t driver = 9;
    int16_t mode = 2;
    InitGraph(driver, mode, "");
    if (!GraphicsOpen())
        return false;
    if (maskable) {
        // A square of side s in the middle stays inside the circle of diameter 0.8 * size when
        // s <= 0.8 / sqrt(2) * size = 0.566 * size.
        SetFillStyle(SolidFill, kBackground);
        Bar(0, 0, size - 1, size - 1);
        const int inner = size * 9 / 16;
        const int at = (size - inner) / 2;
        DrawIcon(inner, at, at, kBackground);
    } else {
        DrawIcon(size, 0, 0, kTransparent);
    }
    pixels.assign(static_cast<std::size_t>(size) * size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<std::size_t>(y) * size + x] = GetPixel(x, y);
    CloseGraph();
    return true;
}

bool WriteIcon(int size, bool maskable, const std::string& path) {
    const bool doubled = size > ScreenHeight;
    const int drawn = doubled ? size / 2 : size;
    std::vector<uint8_t> pixels;
    if (!IconPixels(drawn, maskable, pixels))
        return false;
    if (doubled) {
        std::vector<uint8_t> large(static_cast<std::size_t>(size) * size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                large[static_cast<std::size_t>(y) * size + x] =
                    pixels[static_cast<std::size_t>(y / 2) * drawn + x / 2];
        pixels.swap(large);
    }
    // The maskable icon is opaque: the home screen shows all of the square it keeps.
    return maskable ? WritePng(path, pixels.data(), size, size)
                    : WritePng(path, pixels.data(), size, size, kTransparent);
}

} // namespace

int main(int argc, char** argv) {
    const bool maskable = argc == 4 && std::string(argv[1]) == "--maskable";
    if (argc != 3 && !maskable) {
        std::fprintf(stderr, "usage: %s [--maskable] <size> <file.png>\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[argc - 2]);
    if (size < 16 || size > 2 * ScreenHeight || (size > ScreenHeight && size % 2 != 0)) {
        std::fprintf(stderr, "%s: the size must be 16 to %d pixels, and even above %d\n", argv[0],
                     2 * ScreenHeight, ScreenHeight);
        return 2;
    }
    if (!WriteIcon(size, maskable, argv[argc - 1])) {
        std::fprintf(stderr, "%s: cannot draw or write %s\n", argv[0], argv[argc - 1]);
        return 1;
    }
    return 0;
}
