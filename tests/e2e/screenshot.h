// Screenshots of an X screen, and where the program's 640x480 picture lies on one: the rule every
// backend keeps (platform/scale.h), and the picture read back from a screenshot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// A rectangle on the screen.
struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};

class Screenshot {
  public:
    Screenshot(int width, int height, std::vector<uint8_t> rgb);
    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t At(int x, int y) const; // 0xRRGGBB
    bool operator==(const Screenshot&) const = default;
    // Binary PPM, for looking at a failure.
    bool SavePpm(const std::string& path) const;

  private:
    int width_;
    int height_;
    std::vector<uint8_t> rgb_;
};

// Where the 640x480 picture lies on the screen: its top-left corner and the size of one of its
// pixels.
struct PictureFit {
    double scale = 1;
    int x = 0;
    int y = 0;

    // Where the program shows the picture in the given area: the largest whole-number scale
    // from 2x up, else the largest 4:3 area; centred. 1:1 at 640x480; at 1280x1024 2x, 1280x960
    // at y 32.
    static PictureFit Within(const Geometry& area);
    // The screen rectangle showing picture pixel (px, py).
    Geometry PixelRect(int px, int py) const;
    Geometry Bounds() const;
};

inline constexpr int PictureWidth = 640;
inline constexpr int PictureHeight = 480;

// The 640x480 picture back from a screenshot as 0xRRGGBB, row by row, each pixel read from the
// middle of its block on the screen.
std::vector<uint32_t> ReadPicture(const Screenshot& shot, const PictureFit& fit);

// The program's menu pointer's row (1 to 4) in a picture, from the red at its tip; 0 for none.
int PointerRow(const std::vector<uint32_t>& picture);

} // namespace e2e
