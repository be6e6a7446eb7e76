/*
 * Keeps a 640x480 picture in memory, one palette index per byte, and draws lines, bars, pixels and
 * text into it. Drawing marks the rows it writes; PresentIfDirty hands the picture and these marks
 * to the backend and clears them. A driver must be registered before InitGraph can open the
 * screen, and calls such as Bar or Line end the program through RequireGraphics when it is not
 * open. Set-up errors are held in the state until GraphResult collects them.
 */
#include "platform/graph.h"

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/graph_internal.h"
#include "platform/readback.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Separate from the program's own state that the exercises use; code outside this file reaches it
// through Graph().
GraphState state;

bool Visible(int x, int y) {
    return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
}

// The display descriptor is a short text: "EGAVGA <width> <height> <colours>".
bool DescriptorUsable(const void* data, std::size_t size) {
    if (data == nullptr || size == 0 || size > 256)
        return false;
    std::string text(static_cast<const char*>(data), size);
    // Trailing zero bytes and newlines are dropped, so a descriptor stored as a C string or a text
    // line matches too.
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n'))
        text.pop_back();
    return text == "EGAVGA 640 480 16";
}

// Notes that drawing wrote row y (inside the screen), or the rows y1..y2, or every row.
void MarkRow(int y) {
    // There is no range check here: callers clip first, and a row outside the screen would write
    // past the array.
    DrawnRows& d = state.drawn;
    d.row[y] = true;
    d.first = std::min(d.first, y);
    d.last = std::max(d.last, y);
}

void MarkRows(int y1, int y2) {
    // An empty range must stop here, as its negative length would become a huge size for memset.
    if (y1 > y2)
        return;
    std::memset(&state.drawn.row[y1], 1, static_cast<std::size_t>(y2 - y1 + 1));
    state.drawn.first = std::min(state.drawn.first, y1);
    state.drawn.last = std::max(state.drawn.last, y2);
}

void MarkAllRows() {
    MarkRows(0, ScreenHeight - 1);
}

} // namespace

GraphState& Graph() {
    return state;
}

void ResetGraphState() {
    state = GraphState{};
    ResetFonts();
}

void RequireGraphics() {
    if (!state.open)
        GraphicsLost();
}

void GraphicsLost() {
    // Cleared first, so that PresentIfDirty does nothing more while the program is ending.
    state.open = false;
    WriteConsoleLine("BGI Error: Graphics not initialized (use InitGraph)");
    Halt(1);
}

void PresentIfDirty() {
    if (state.open && state.drawn.Any()) {
        BackendPresent(&state.pixels[0][0], state.drawn);
        // Only the rows that were drawn need clearing.
        DrawnRows& d = state.drawn;
        std::memset(&d.row[d.first], 0, static_cast<std::size_t>(d.last - d.first + 1));
        d.first = ScreenHeight;
        d.last = -1;
    }
}

int16_t RegisterBGIdriver(const void* data, std::size_t size) {
    if (!DescriptorUsable(data, size)) {
        state.result = grInvalidDriver;
        return grInvalidDriver;
    }
    state.driverRegistered = true;
    return 9; // the VGA driver's number
}

int16_t RegisterBGIfont(const void* data, std::size_t size) {
    int16_t font = ParseAndRegisterFont(data, size);
    if (font < 0) {
        state.result = grInvalidFont;
        return grInvalidFont;
    }
    return font;
}

void InitGraph(int16_t& graphDriver, int16_t& graphMode, std::string_view /*driverPath*/) {
    // A second call leaves the picture, the settings and the stored result untouched.
    if (state.open)
        return;
    if (!state.driverRegistered) {
        state.result = grFileNotFound;
        return;
    }
    // Driver 9 is the number RegisterBGIdriver returns, and mode 2 is the VGA's 640x480 mode. No
    // other pair is accepted.
    if (graphDriver != 9 || graphMode != 2) {
        state.result = grInvalidMode;
        return;
    }
    if (!BackendOpen()) {
        state.result = grNotDetected;
        return;
    }
    state.open = true;
    state.drawn = DrawnRows{};
    MarkAllRows(); // a new screen: the backend has shown nothing of it yet
    state.color = 15;
    state.fillColor = 15;
    state.fillPattern = SolidFill;
    state.cpX = state.cpY = 0;
    state.textFont = 0;
    state.textSize = 1;
    std::memset(state.pixels, 0, sizeof state.pixels);
    state.result = grOk;
}

void CloseGraph() {
    if (!state.open)
        return;
    state.open = false;
    // Rows drawn since the last present are dropped, not shown.
    state.drawn = DrawnRows{};
    BackendClose();
}

bool GraphicsOpen() {
    return state.open;
}

int16_t InstallUserFont(std::string_view name) {
    int16_t font = FontIdByName(name);
    if (font < 0)
        state.result = grError;
    return font;
}

// Reading clears the error, so a second call returns grOk. A caller that needs the code twice must
// keep it.
int16_t GraphResult() {
    int16_t r = state.result;
    state.result = grOk;
    return r;
}

std::string GraphErrorMsg(int16_t code) {
    // No driver or font file is ever loaded from disk, so the file names stay empty.
    switch (code) {
    case grOk:
        return "No error";
    case grNoInitGraph:
        return "Graphics not initialized (use InitGraph)";
    case grNotDetected:
        return "Graphics hardware not detected";
    case grFileNotFound:
        return "Device driver file not found ()";
    case grInvalidDriver:
        return "Invalid device driver file ()";
    case grInvalidMode:
        return "Invalid graphics mode for selected driver";
    case grError:
        return "Graphics error";
    case grInvalidFont:
        return "Invalid font file ()";
    case grInvalidFontNum:
        return "Invalid font number";
    default:
        return "Graphics error (" + std::to_string(code) + ")";
    }
}

void SetColor(int16_t color) {
    RequireGraphics();
    // The low four bits select one of 16 colours: 17 becomes 1.
    state.color = static_cast<uint8_t>(color & 15);
}

void SetFillStyle(int16_t pattern, int16_t color) {
    RequireGraphics();
    // Only the solid pattern exists here; the empty pattern (0) fills with the background.
    state.fillPattern = pattern;
    state.fillColor = static_cast<uint8_t>(pattern == 0 ? 0 : color & 15);
}

void SetTextStyle(int16_t font, int16_t /*direction*/, int16_t size) {
    RequireGraphics();
    // An unregistered font leaves the current font and size in force.
    if (!FontRegistered(font)) {
        state.result = grInvalidFontNum;
        return;
    }
    state.textFont = font;
    state.textSize = static_cast<int16_t>(size < 1 ? 1 : size > 10 ? 10 : size);
}

int16_t GetColor() {
    return state.color;
}
int16_t GetFillColor() {
    return state.fillColor;
}
int16_t GetTextSize() {
    return state.textSize;
}
int16_t GetX() {
    return static_cast<int16_t>(state.cpX);
}
int16_t GetY() {
    return static_cast<int16_t>(state.cpY);
}

// Both ends are included, and x1 must not exceed x2 or nothing is drawn. The span is clipped to
// the screen: -5 to 10 writes the 11 pixels 0 to 10. A span wholly outside marks no row.
void FillSpan(int x1, int x2, int y, uint8_t c) {
    if (y < 0 || y >= ScreenHeight)
        return;
    if (x1 < 0)
        x1 = 0;
    if (x2 >= ScreenWidth)
        x2 = ScreenWidth - 1;
    if (x1 > x2)
        return;
    std::memset(&state.pixels[y][x1], c, static_cast<std::size_t>(x2 - x1 + 1));
    MarkRow(y);
}

void RawLine(int x1, int y1, int x2, int y2, uint8_t c) {
    if (y1 == y2) {
        // The ends are put in order because FillSpan takes a reversed span as empty.
        FillSpan(x1 < x2 ? x1 : x2, x1 < x2 ? x2 : x1, y1, c);
        return;
    }
    int dx = std::abs(x2 - x1);
    int dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1;
    int sy = y1 < y2 ? 1 : -1;
    // Bresenham's line in whole numbers, with dy kept negative so that err weighs both directions
    // at once. From (0,0) to (3,1) err starts at 2 and the pixels are (0,0), (1,0), (2,1) and
    // (3,1).
    int err = dx + dy;
    int x = x1;
    int y = y1;
    for (;;) {
        // Clipping goes pixel by pixel, so the visible part of a line keeps the same pixels
        // wherever its ends lie.
        if (Visible(x, y)) {
            state.pixels[y][x] = c;
            MarkRow(y);
        }
        if (x == x2 && y == y2)
            break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Bar(int x1, int y1, int x2, int y2) {
    RequireGraphics();
    // The corners may come in any order and both are included. After clipping, a bar wholly above
    // or below the screen has y1 greater than y2 and draws nothing.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (y1 < 0)
        y1 = 0;
    if (y2 >= ScreenHeight)
        y2 = ScreenHeight - 1;
    // Full-width rows are contiguous: one memset for them all is several times faster than one
    // per row.
    if (x1 <= 0 && x2 >= ScreenWidth - 1 && y1 <= y2) {
        std::memset(&state.pixels[y1][0], state.fillColor,
                    static_cast<std::size_t>(y2 - y1 + 1) * ScreenWidth);
        MarkRows(y1, y2);
        return;
    }
    for (int y = y1; y <= y2; ++y)
        FillSpan(x1, x2, y, state.fillColor);
}

void PutPixel(int x, int y, int color) {
    RequireGraphics();
    if (Visible(x, y)) {
        state.pixels[y][x] = static_cast<uint8_t>(color & 15);
        MarkRow(y);
    }
}

void MoveTo(int x, int y) {
    RequireGraphics();
    state.cpX = x;
    state.cpY = y;
}

void Line(int x1, int y1, int x2, int y2) {
    RequireGraphics();
    RawLine(x1, y1, x2, y2, state.color);
}

void LineTo(int x, int y) {
    RequireGraphics();
    RawLine(state.cpX, state.cpY, x, y, state.color);
    state.cpX = x;
    state.cpY = y;
}

// Both end points are drawn, so a step of 6 covers 7 pixels, and the next LineRel goes on from the
// new end.
void LineRel(int dx, int dy) {
    LineTo(state.cpX + dx, state.cpY + dy);
}

// Leaves the current position alone, unlike OutText, which moves it on by the width of the text so
// that successive calls join up.
void OutTextXY(int x, int y, std::string_view text) {
    RequireGraphics();
    int advance = 0;
    DrawText(x, y, text, advance);
}

void OutText(std::string_view text) {
    RequireGraphics();
    int advance = 0;
    DrawText(state.cpX, state.cpY, text, advance);
    state.cpX += advance;
}

int TextWidth(std::string_view text) {
    return TextAdvance(text);
}

// Row y starts at y * ScreenWidth. The pointer leads to the live picture, so later drawing shows
// through it.
const uint8_t* Framebuffer() {
    return &state.pixels[0][0];
}

// Outside the screen the result is 0, the same as for a pixel of colour 0.
uint8_t GetPixel(int x, int y) {
    return Visible(x, y) ? state.pixels[y][x] : 0;
}
