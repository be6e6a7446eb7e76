/*
 * Draws a bar or a pie filled to a random percentage, reads the pupil's estimate and scores it.
 * EstimateTask puts the percentage into the shared state, from which the drawing, the shown
 * solution and the scoring work. The two drawing functions also serve the fraction tasks, which
 * choose the share themselves.
 */
#include "exercises/estimate_tasks.h"

#include "app/program_state.h"
#include "exercises/pie_adjust_task.h"
#include "exercises/task_targets.h"
#include "exercises/typed_number.h"
#include "platform/graph.h"
#include "platform/kamenicky.h"
#include "platform/random.h"
#include "scoring/scoring.h"

namespace {

void EstimateTask(bool pie) {
    ClearTargetBox();
    // 9 to 98, as Random(n) gives 0 to n - 1.
    state.target = static_cast<int16_t>(Random(90) + 9);
    if (pie)
        DrawEstimatePie(state.target);
    else
        DrawEstimateBar();
    SetFillStyle(SolidFill, 15);
    Bar(37, 5, 583, 19);
    // The prompt takes the blue that the task frame and the pie leave.
    if (state.mode == Decimal)
        OutTextXY(70, 3, "Napiš odhad desetinným číslem a stiskni <ENTER>"_k);
    else
        OutTextXY(70, 3, "     Napiš odhad v procentech a stiskni <ENTER>"_k);
    TypedNumber typed = ReadTypedNumber(440, 474, 444, 0);
    // After ESC ReadTypedNumber has already set leaveExercise, so nothing is shown or scored.
    if (!typed.entered)
        return;
    state.answer = typed.value;
    FormatTargetText();
    SetColor(4);
    OutTextXY(480, 3, state.targetText);
    ScorePercentEstimate();
}

} // namespace

// Expects state.target as a percentage. The scale is in pixels per percent: target 45 at scale 2
// fills x from 101 to 190 of a bar that spans 100 to 300.
void DrawEstimateBar() {
    state.scale = static_cast<int16_t>(Random(3) + 1);
    state.originX = 100;
    state.originY = 200;
    state.barLength = static_cast<int16_t>(100 * state.scale);
    state.barHeight = static_cast<int16_t>(Random(100) + 20);
    DrawEmptyBar();
    SetFillStyle(SolidFill, 1);
    Bar(state.originX + 1, state.originY + 1, state.originX + state.target * state.scale,
        state.originY + state.barHeight - 1);
}

void DrawEstimatePie(double percent) {
    state.originX = kPieCentreX;
    state.originY = kPieCentreY;
    state.pieRadius = static_cast<int16_t>(Random(80) + 100);
    SetFillStyle(SolidFill, 15);
    Bar(kTaskArea.x1, kTaskArea.y1, kTaskArea.x2, kTaskArea.y2);
    // Must come before the pie: its white slices of radius 200 would wipe part of a pie, whose
    // radius is at most 179.
    DrawPieGuide();
    SetColor(1);
    PieSlice(state.originX, state.originY, 0, 360, state.pieRadius);
    SetFillStyle(SolidFill, 1);
    PieSlice(state.originX, state.originY, 0, PercentToAngle(percent), state.pieRadius);
}

void BarEstimateTask() {
    EstimateTask(false);
}

void PieEstimateTask() {
    EstimateTask(true);
}
