/*
 * Runs the main menu: draws the item rows, then polls the keyboard and moves a pointer until Enter
 * or Esc ends the loop. The result goes back through state.mode and state.quitProgram. The caller
 * must have filled the items, installed the font and cleared quitProgram, which is only ever set
 * here.
 */
#include "app/menu.h"

#include "app/program_state.h"
#include "platform/graph.h"
#include "platform/kamenicky.h"
#include "platform/keyboard.h"

#include <string>

namespace {

// The red pointer left of row r: a right-pointing triangle of seven lines from x 10.
void DrawMenuPointer(int row) {
    static constexpr int kEndX[7] = {14, 15, 16, 17, 16, 15, 14};
    for (int k = 0; k < 7; ++k)
        Line(10, 27 * row - 10 + k, kEndX[k], 27 * row - 10 + k);
}

} // namespace

void ShowMenu() {
    SetFillStyle(SolidFill, 7);
    Bar(0, 0, 640, 480);
    SetTextStyle(state.fontId, HorizDir, 5);
    state.menuItemCount = 4;
    SetColor(1);

    // Keys typed while the last task still ran must not choose anything here.
    while (KeyPressed())
        state.menuKey = ReadKey();
    state.menuKey = ' ';

    for (state.counter = 1; state.counter <= state.menuItemCount; ++state.counter) {
        const int r = state.counter;
        ShortText<90> label = DigitsOf(r);
        label += ") ";
        label += state.menuItems[r];
        // The dark bar comes first, two pixels further right and down, so that the white one
        // leaves just a shadow edge of it.
        SetFillStyle(SolidFill, 8);
        Bar(23, 27 * r - 13, 630, 27 * r + 6);
        SetFillStyle(SolidFill, 15);
        Bar(21, 27 * r - 15, 628, 27 * r + 4);
        OutTextXY(25, 27 * r - 15, label);
    }

    SetTextStyle(state.fontId, HorizDir, 4);
    SetColor(8);
    OutTextXY(510, 460, "R. Dolimark, ZŠ Varne"_k);
    SetTextStyle(state.fontId, HorizDir, 5);

    SetFillStyle(SolidFill, 7); // from here on Bar paints the background
    state.counter = 1;
    SetColor(4);
    DrawMenuPointer(state.counter);

    do {
        state.menuKey = ' ';
        if (KeyPressed()) {
            // Erases the pointer while counter still names the old row. The rectangle is exactly
            // the triangle's box: for row 1, x 10 to 17 and y 17 to 23.
            Bar(10, 27 * state.counter - 10, 17, 27 * state.counter - 4);
            state.menuKey = ReadKey();
            // With four items, Down on row 4 gives 5 and wraps to 1.
            if (state.menuKey == keys::Down) {
                ++state.counter;
                if (state.counter > state.menuItemCount)
                    state.counter = 1;
            }
            if (state.menuKey == keys::Up) {
                --state.counter;
                if (state.counter < 1)
                    state.counter = state.menuItemCount;
            }
            SetColor(4);
            DrawMenuPointer(state.counter);
        }
    } while (state.menuKey != keys::Enter && state.menuKey != keys::Esc);

    // Esc leaves mode at its earlier value, so the caller has to test quitProgram.
    if (state.menuKey == keys::Enter)
        state.mode = state.counter;
    if (state.menuKey == keys::Esc || state.mode == Quit)
        state.quitProgram = true;
}
