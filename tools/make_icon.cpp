// Draws the program's icon with its own graphics on the headless backend and writes it as a PNG:
//     odhad_make_icon <size> <file.png>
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
constexpr int kSliceDegrees = 144;  // 40 %, clearly less than half at a glance

void Disc(int x, int y, int radius, int color) {
    SetColor(static_cast<int16_t>(color));
    SetFillStyle(SolidFill, static_cast<int16_t>(color));
    PieSlice(x, y, 0, 360, radius);
}

// The guide arc: a red sector with the inner part wiped away again leaves a ring sector, with
// an arrowhead at its counter-clockwise end, as the tasks draw it beside the pie.
void GuideArc(int x, int y, int radius, int thickness, int head) {
    constexpr int kFrom = 8;
    constexpr int kTo = 58;
    SetColor(4);
    SetFillStyle(SolidFill, 4);
    PieSlice(x, y, kFrom, kTo, radius);
    SetColor(kTransparent);
    SetFillStyle(SolidFill, kTransparent);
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

bool DrawIcon(int size, const std::string& path) {
    headless::Reset();
    if (RegisterBGIdriver(EgaVgaDriver, EgaVgaDriverSize) < 0)
        return false;
    int16_t driver = 9;
    int16_t mode = 2;
    InitGraph(driver, mode, "");
    if (!GraphicsOpen())
        return false;

    // A disc has an odd width; on an even size the spare column and row go right and down. Where
    // the arc fits, the pie moves left and down to leave it the top right corner.
    const int margin = std::max(1, size / 32);
    const bool arc = size >= 48;
    const int outline = std::max(1, size / 48);
    const int half = (size - 1) / 2;
    const int cx = arc ? size * 3 / 7 : half;
    const int cy = arc ? size - 1 - half + size / 16 : half;
    const int radius = arc ? size * 3 / 8 : half - margin + 1;

    // The arc first, as in the tasks: wiping the inside of its ring must not touch the pie.
    if (arc)
        GuideArc(cx, cy, std::min(size - 1 - margin - cx, cy - margin), std::max(1, size / 30),
                 std::max(3, size / 9));
    Disc(cx, cy, radius, 1);
    Disc(cx, cy, radius - outline, 15);
    SetColor(1);
    SetFillStyle(SolidFill, 1);
    PieSlice(cx, cy, 0, kSliceDegrees, radius);

    std::vector<uint8_t> pixels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<std::size_t>(y) * size + x] = GetPixel(x, y);
    CloseGraph();
    return WritePng(path, pixels.data(), size, size, kTransparent);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <size> <file.png>\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > ScreenHeight) {
        std::fprintf(stderr, "%s: the size must be 16 to %d pixels\n", argv[0], ScreenHeight);
        return 2;
    }
    if (!DrawIcon(size, argv[2])) {
        std::fprintf(stderr, "%s: cannot draw or write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
