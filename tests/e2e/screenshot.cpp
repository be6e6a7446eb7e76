/*
 * Gives access to the pixels of a captured RGB screen and maps the program's scaled picture back
 * to its own pixels. PictureFit holds where the picture lies and how large it is drawn;
 * ReadPicture uses it to sample the screenshot once per picture pixel, and PointerRow looks for a
 * marker in the result.
 */
#include "tests/e2e/screenshot.h"

#include "platform/palette.h"
#include "platform/scale.h"
#include "tests/e2e/failure.h"

#include <fstream>
#include <string>
#include <utility>

namespace e2e {

// Checks rgb_, as the parameter has been moved from. A 2x2 screen needs 12 bytes.
Screenshot::Screenshot(int width, int height, std::vector<uint8_t> rgb)
    : width_(width), height_(height), rgb_(std::move(rgb)) {
    if (rgb_.size() != static_cast<std::size_t>(width) * height * 3)
        throw Failure("screenshot of " + std::to_string(rgb_.size()) + " bytes is not " +
                      std::to_string(width) + "x" + std::to_string(height) + " RGB");
}

// Returns 0xRRGGBB: bytes 255, 128, 0 give 0xFF8000.
uint32_t Screenshot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw Failure("pixel " + std::to_string(x) + "," + std::to_string(y) +
                      " is outside the screen");
    const uint8_t* p = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

bool Screenshot::SavePpm(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width_ << " " << height_ << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb_.data()),
              static_cast<std::streamsize>(rgb_.size()));
    return static_cast<bool>(out);
}

// Without a positive scale from FitPicture, the scale follows from the fitted width. Adding the
// area's origin turns its offsets into screen coordinates.
PictureFit PictureFit::Within(const Geometry& area) {
    const PictureScale fit = FitPicture(area.width, area.height);
    const double scale = fit.scale > 0 ? fit.scale : double(fit.width) / PictureWidth;
    return {scale, area.x + fit.x, area.y + fit.y};
}

// Both edges are rounded down from the same grid, so neighbours meet without gap or overlap: at
// scale 1.5 the first three widths are 1, 2, 1.
Geometry PictureFit::PixelRect(int px, int py) const {
    int x0 = x + static_cast<int>(px * scale);
    int y0 = y + static_cast<int>(py * scale);
    int x1 = x + static_cast<int>((px + 1) * scale);
    int y1 = y + static_cast<int>((py + 1) * scale);
    return {x0, y0, x1 - x0, y1 - y0};
}

Geometry PictureFit::Bounds() const {
    return {x, y, static_cast<int>(PictureWidth * scale), static_cast<int>(PictureHeight * scale)};
}

// Row by row, sampling the middle of each drawn pixel; At throws if that lies off the screen.
std::vector<uint32_t> ReadPicture(const Screenshot& shot, const PictureFit& fit) {
    std::vector<uint32_t> picture(static_cast<std::size_t>(PictureWidth) * PictureHeight);
    for (int py = 0; py < PictureHeight; ++py)
        for (int px = 0; px < PictureWidth; ++px) {
            Geometry r = fit.PixelRect(px, py);
            picture[static_cast<std::size_t>(py) * PictureWidth + px] =
                shot.At(r.x + r.width / 2, r.y + r.height / 2);
        }
    return picture;
}

// Tests column 17 in rows 20, 47, 74 and 101; the first match wins, and 0 means none.
int PointerRow(const std::vector<uint32_t>& picture) {
    for (int r = 1; r <= 4; ++r)
        if (picture[static_cast<std::size_t>(27 * r - 7) * PictureWidth + 17] == kPalette[4])
            return r;
    return 0;
}

} // namespace e2e
