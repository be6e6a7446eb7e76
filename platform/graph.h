// Graphics service: a 640x480, 16-colour indexed screen with the drawing operations the program
// uses. The drawing code owns the framebuffer; a backend only presents it.
//
// Pixel contracts (each one is backed by a test in tests/test_graph_primitives.cpp):
// - Every operation clips to the screen (0..639 x 0..479); nothing outside is ever touched.
// - Bar(x1, y1, x2, y2) fills x1..x2 x y1..y2, both corners included, corners in either order,
//   in the fill colour; it draws no outline and does not move the current position.
// - PutPixel(x, y, c) sets one pixel to c (low 4 bits), whatever the drawing colour.
// - Line(x1, y1, x2, y2) draws both end pixels and one pixel per step of the longer axis, in the
//   drawing colour; it does not move the current position.
// - LineTo(x, y) is Line from the current position to (x, y), then moves the position there.
// - LineRel(dx, dy) is LineTo(current + (dx, dy)).
// - MoveTo(x, y) only sets the current position.
// - PieSlice(x, y, start, end, r) draws the pixels of the disc D(r) = {dx^2 + dy^2 <= r^2 + r}
//   that lie in the closed sector start..end (degrees, counter-clockwise from 3 o'clock) or on
//   one of its two radii. A radius is a line from the centre: at every step of its longer axis
//   the pixel nearest to it (both at a tie), never behind the centre; it runs to the arc however
//   narrow the sector or the part of the disc it leaves out. The outline (drawing colour) is the
//   two radii and the arc, the slice's pixels outside D(r - 1); the rest is the fill. So the
//   disc of r - 1 covers exactly what the disc of r holds inside its outline, and a slice of
//   r - 1 from 3 degrees before an angle (or to 3 degrees past it) covers every pixel of the
//   radius at that angle inside D(r - 1). 0..360 (or any sweep of 360 or more) is the whole disc,
//   with no radii.
// - OutTextXY(x, y, s) draws s with its baseline at y + H (H = 10 at size 4, 13 at size 5) and
//   does not move the current position; OutText(s) draws at the current position and moves it
//   right by the sum of the advance widths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int ScreenWidth = 640;
inline constexpr int ScreenHeight = 480;

// Graphics results, as GraphResult reports them.
inline constexpr int16_t grOk = 0;
inline constexpr int16_t grNoInitGraph = -1;
inline constexpr int16_t grNotDetected = -2;
inline constexpr int16_t grFileNotFound = -3;
inline constexpr int16_t grInvalidDriver = -4;
inline constexpr int16_t grInvalidMode = -10;
inline constexpr int16_t grError = -11;
inline constexpr int16_t grInvalidFont = -13;
inline constexpr int16_t grInvalidFontNum = -14;

inline constexpr int16_t SolidFill = 1;
inline constexpr int16_t HorizDir = 0;

// Registration of the display driver and the stroked font from data held in memory.
// Negative result: the data is unusable; GraphResult then gives the same code.
int16_t RegisterBGIdriver(const void* data, std::size_t size);
int16_t RegisterBGIfont(const void* data, std::size_t size);

// Opens the 640x480 16-colour screen (driver 9, mode 2). A failure is not reported here: the
// result is kept for GraphResult, and the first drawing operation ends the program.
void InitGraph(int16_t& graphDriver, int16_t& graphMode, std::string_view driverPath);
void CloseGraph();
bool GraphicsOpen();

// Number of a registered font by name (case-insensitive); the number is what SetTextStyle takes.
int16_t InstallUserFont(std::string_view name);
int16_t GraphResult(); // last failure code; reading it resets it to grOk
std::string GraphErrorMsg(int16_t code);

void SetColor(int16_t color);
void SetFillStyle(int16_t pattern, int16_t color);
void SetTextStyle(int16_t font, int16_t direction, int16_t size);

void Bar(int x1, int y1, int x2, int y2);
void PutPixel(int x, int y, int color);
void MoveTo(int x, int y);
void LineTo(int x, int y);
void LineRel(int dx, int dy);
void Line(int x1, int y1, int x2, int y2);
void PieSlice(int x, int y, int startAngle, int endAngle, int radius);

// Texts are byte strings in the Kamenicky code page.
void OutTextXY(int x, int y, std::string_view text);
void OutText(std::string_view text);
int TextWidth(std::string_view text); // sum of the advance widths at the current size

// Framebuffer access for backends, tests and benchmarks: ScreenHeight rows of ScreenWidth bytes,
// colour numbers 0..15. (The getters that only tests use, such as GetPixel, are declared in
// platform/readback.h, which the headless backend's header brings to them.)
const uint8_t* Framebuffer();
