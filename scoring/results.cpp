/*
 * Files the latest deviation text in the history, redraws the history column and status line from
 * shared state, marks the target if asked, then blocks until a key arrives. The count and texts in
 * state must be up to date before the call.
 */
#include "scoring/results.h"

#include "app/program_state.h"
#include "platform/graph.h"
#include "platform/kamenicky.h"
#include "platform/keyboard.h"

#include <string>

namespace {

constexpr int kShownRows = 37;

void EnterIntoHistory() {
    // Keeps three characters: "12%" fits whole, "100%" would become "100".
    ShortText<3> entry = state.deviationText.view().substr(0, 3);
    // Slots are 1-based, so attempt 5 fills history[5].
    if (state.attempts >= 1 && state.attempts <= kShownRows) {
        state.history[state.attempts] = entry;
        return;
    }
    // From the 38th attempt on the column scrolls: the oldest row drops off the top.
    for (state.counter = 1; state.counter <= kShownRows - 1; ++state.counter)
        state.history[state.counter] = state.history[state.counter + 1];
    state.history[kShownRows] = entry;
}

} // namespace

void ShowResults(bool markTarget) {
    EnterIntoHistory();

    SetFillStyle(SolidFill, 15);
    Bar(kHistoryColumn.x1, kHistoryColumn.y1, kHistoryColumn.x2, kHistoryColumn.y2);
    SetColor(1);
    MoveTo(594, 35);
    LineTo(594, 446);
    LineTo(617, 446);
    LineTo(617, 35);
    LineTo(595, 35);

    SetTextStyle(state.fontId, HorizDir, 4);
    // Rows are 11 pixels apart: row 1 at y 35, row 37 at y 431, inside the frame.
    for (state.counter = 1; state.counter <= kShownRows; ++state.counter)
        OutTextXY(597, 11 * state.counter + 24, state.history[state.counter]);
    SetTextStyle(state.fontId, HorizDir, 5);

    Bar(37, 460, 583, 474);
    OutTextXY(45, 458, "počet pokusů: "_k + state.attemptsText);
    OutTextXY(400, 458, "průměrná odchylka: "_k + state.averageText);

    if (markTarget) {
        SetColor(4);
        const int x = state.originX + state.target;
        // With barHeight 20 the mark runs from originY + 1 to originY + 19; other shapes get a
        // tick from originY - 3 to originY + 5.
        if (state.barShape == BlockBar) {
            MoveTo(x, state.originY + 1);
            LineRel(0, state.barHeight - 2);
        } else {
            MoveTo(x, state.originY - 3);
            LineRel(0, 8);
        }
    }

    while (!KeyPressed()) {
    }
    state.key = ReadKey();
    // Esc stays in state.key; other keys are cleared.
    if (state.key == keys::Esc)
        state.leaveExercise = true;
    else
        state.key = 0;
}
