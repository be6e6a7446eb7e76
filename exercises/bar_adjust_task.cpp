/*
 * Runs one bar adjustment: the target and geometry are made, the empty bar is drawn, and then each
 * arrow key changes state.answer and repaints either the filled or the empty part. The answer is a
 * width in pixels, the same unit as the scaled target. Enter scores it; Esc leaves the exercise
 * without a score.
 */
#include "exercises/bar_adjust_task.h"

#include "app/program_state.h"
#include "exercises/task_targets.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "scoring/scoring.h"

namespace {

// Paints exactly answer columns inside the outline: with originX 100 and answer 30, x 101 to 130.
// ShrinkFill covers the rest, x 131 to 199 for a bar of length 100.
void GrowFill() {
    SetFillStyle(SolidFill, 10);
    Bar(state.originX + 1, state.originY + 1, state.originX + state.answer,
        state.originY + state.barHeight - 1);
}

void ShrinkFill() {
    SetFillStyle(SolidFill, 7);
    Bar(state.originX + state.answer + 1, state.originY + 1, state.originX + state.barLength - 1,
        state.originY + state.barHeight - 1);
}

} // namespace

void BarAdjustTask() {
    // The shape must be chosen first, because MakeBarTarget reads it to set the geometry.
    state.barShape = static_cast<int16_t>(Random(2) + 1);
    MakeBarTarget();
    DrawEmptyBar();
    // A starting fill of 0 paints nothing: a bar from originX + 1 back to originX would cover
    // the outline's first column.
    if (state.answer > 0)
        GrowFill();

    const int16_t last = static_cast<int16_t>(state.barLength - 1);
    do {
        while (!KeyPressed()) {
        }
        state.key = ReadKey();
        switch (state.key) {
        case keys::Right:
            // The limit is applied before painting, which keeps the fill off the right outline.
            // With length 200 and step 12, 195 becomes 207 and is cut to 199.
            state.answer = static_cast<int16_t>(state.answer + state.fastStep);
            if (state.answer > last)
                state.answer = last;
            GrowFill();
            break;
        case keys::Up:
            state.answer = static_cast<int16_t>(state.answer + 1);
            if (state.answer > last)
                state.answer = last;
            GrowFill();
            break;
        case keys::Left:
            state.answer = static_cast<int16_t>(state.answer - state.fastStep);
            if (state.answer < 1)
                state.answer = 1;
            ShrinkFill();
            break;
        case keys::Down:
            state.answer = static_cast<int16_t>(state.answer - 1);
            if (state.answer < 1)
                state.answer = 1;
            ShrinkFill();
            break;
        default:
            break;
        }
    } while (state.key != keys::Enter && state.key != keys::Esc);

    if (state.key == keys::Enter)
        ScoreBarAdjustment();
    if (state.key == keys::Esc)
        state.leaveExercise = true;
}
