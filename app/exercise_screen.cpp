/*
 * Paints the fixed parts of the exercise screen: the ground, then the work area and header bar
 * with their outlines and key legend, then the empty status bar. DrawExerciseScreen does all of it
 * after the menu, while DrawTaskFrame repeats only the middle part before each task. Bars and
 * outlines take the current fill and colour, so the order of the calls matters.
 */
#include "app/exercise_screen.h"

#include "app/program_state.h"
#include "platform/graph.h"
#include "platform/kamenicky.h"
#include "platform/random.h"

#include <initializer_list>
#include <utility>

namespace {

// A closed outline: MoveTo the first point, LineTo each further one.
void DrawPath(std::initializer_list<std::pair<int, int>> points) {
    // The list needs at least one point, since the first is read before the loop tests for the
    // end.
    auto it = points.begin();
    MoveTo(it->first, it->second);
    for (++it; it != points.end(); ++it)
        LineTo(it->first, it->second);
}

// Draws in the current colour, while the pixel helpers for the heads use a fixed 1. The arrows
// come out in one colour only because DrawTaskFrame sets colour 1 first.
void VerticalShaft(int x1, int x3, int top) {
    for (int x = x1; x <= x3; ++x) {
        MoveTo(x, top);
        LineRel(0, 10);
    }
}

void HorizontalShaft(int left, int y1, int y3) {
    for (int y = y1; y <= y3; ++y) {
        MoveTo(left, y);
        LineRel(10, 0);
    }
}

void PixelRow(int x1, int x2, int y) {
    for (int x = x1; x <= x2; ++x)
        PutPixel(x, y, 1);
}

void PixelColumn(int x, int y1, int y2) {
    for (int y = y1; y <= y2; ++y)
        PutPixel(x, y, 1);
}

void DrawKeyLegend() {
    // Up arrow before "přidej".
    VerticalShaft(40, 42, 8);
    PutPixel(41, 7, 1);
    PixelRow(40, 42, 8);
    PixelRow(39, 43, 9);
    PixelRow(38, 44, 10);
    // Down arrow before "uber".
    VerticalShaft(113, 115, 6);
    PixelRow(111, 117, 15);
    PixelRow(112, 116, 16);
    PixelRow(113, 115, 17);
    PutPixel(114, 18, 1);
    OutTextXY(48, 3, "přidej"_k);
    OutTextXY(121, 3, "uber"_k);
    // Left arrow, its head starting one column before the shaft.
    HorizontalShaft(165, 11, 13);
    // The head grows by two pixels a column, from one at 160 to nine at 164, centred on row 12,
    // the middle of the shaft's rows 11 to 13.
    PutPixel(160, 12, 1);
    PixelColumn(161, 11, 13);
    PixelColumn(162, 10, 14);
    PixelColumn(163, 9, 15);
    PixelColumn(164, 8, 16);
    // Right arrow, its head over the last two columns of the shaft.
    HorizontalShaft(182, 11, 13);
    PixelColumn(191, 8, 16);
    PixelColumn(192, 9, 15);
    PixelColumn(193, 10, 14);
    PixelColumn(194, 11, 13);
    PutPixel(195, 12, 1);
    OutTextXY(200, 3, "rychle"_k);
    OutTextXY(330, 3, "<ENTER>...potvrď  <ESC>...skonči"_k);
}

} // namespace

void DrawTaskFrame() {
    SetFillStyle(SolidFill, 15);
    Bar(kWorkArea.x1, kWorkArea.y1, kWorkArea.x2, kWorkArea.y2);
    SetColor(1);
    DrawPath({{38, 38}, {582, 38}, {582, 442}, {38, 442}, {38, 39}});
    DrawPath({{35, 35}, {585, 35}, {585, 445}, {35, 445}, {35, 36}});
    Bar(kHeaderBar.x1, kHeaderBar.y1, kHeaderBar.x2, kHeaderBar.y2);
    SetColor(1);
    DrawPath({{36, 4}, {584, 4}, {584, 20}, {36, 20}, {36, 4}});
    DrawKeyLegend();
}

void DrawExerciseScreen() {
    Randomize();
    SetFillStyle(SolidFill, 7);
    Bar(0, 0, 640, 480);
    DrawTaskFrame();
    // Relies on the solid white fill that DrawTaskFrame leaves, not on the fill 7 set above.
    Bar(kStatusBar.x1, kStatusBar.y1, kStatusBar.x2, kStatusBar.y2);
    SetColor(1);
    DrawPath({{36, 459}, {584, 459}, {584, 475}, {36, 475}, {36, 459}});
}
