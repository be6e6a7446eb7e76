/*
 * Lets the pupil grow or shrink a blue pie slice with the arrow keys until ENTER or ESC, then
 * shows the difference from the target and scores it. The answer is kept as a percentage in the
 * shared state, and each key press turns it into an angle from which just the changed sector is
 * redrawn. The angle conversion and the direction guide are shared with the estimate tasks.
 */
#include "exercises/pie_adjust_task.h"

#include "app/program_state.h"
#include "exercises/task_targets.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "scoring/fixed_point.h"
#include "scoring/scoring.h"

// 25 gives 90 degrees; 33 gives 118.8 and so 119.
int16_t PercentToAngle(double percent) {
    return static_cast<int16_t>(RoundToInteger(percent * 3.6));
}

void DrawPieGuide() {
    SetColor(4);
    PieSlice(kPieCentreX, kPieCentreY, 0, 20, 200);
    // White slices over the red radii and the ends of the arc leave only the arc.
    SetColor(15);
    PieSlice(kPieCentreX, kPieCentreY, 0, 1, 200);
    PieSlice(kPieCentreX, kPieCentreY, 19, 21, 200);
    SetColor(4);
    // The tick and the arrowhead are fixed screen positions, so they do not follow kPieCentreX and
    // kPieCentreY if those change.
    MoveTo(497, 249);
    LineRel(6, 0);
    MoveTo(489, 185);
    LineRel(-3, 9);
    MoveTo(489, 185);
    LineRel(8, 7);
}

void PieAdjustTask() {
    // The white fill set here is still needed by the Bar below and by DrawPieGuide, so nothing in
    // between may change it.
    ClearTargetBox();
    Bar(kPieArea.x1, kPieArea.y1, kPieArea.x2, kPieArea.y2);
    state.target = static_cast<int16_t>(Random(90) + 10);
    if (state.mode == Fractions)
        MakeFractionTarget();
    const int16_t radius = static_cast<int16_t>(Random(70) + 60);
    state.originX = kPieCentreX;
    state.originY = kPieCentreY;
    state.fastStep = 9;
    // The slice starts between 5 and 54 percent.
    state.answer = static_cast<int16_t>(Random(50) + 5);
    int16_t angle = PercentToAngle(state.answer);
    FormatTargetText();
    if (state.mode == Decimal || state.mode == Percent) {
        SetColor(1);
        OutTextXY(50, 50, state.targetText);
    }
    DrawPieGuide();

    SetColor(0);
    SetFillStyle(SolidFill, 15);
    PieSlice(kPieCentreX, kPieCentreY, 0, 360, radius);
    SetFillStyle(SolidFill, 1);
    PieSlice(kPieCentreX, kPieCentreY, 0, angle, radius);

    do {
        while (!KeyPressed()) {
        }
        state.key = ReadKey();
        state.previousAngle = angle;
        // Left and Up enlarge the slice, Right and Down shrink it. The limits 1 and 99 keep the
        // angle within 4 to 356, so the 3 degrees of overlap below stay inside 0 to 360. Other
        // codes leave the angle as it was and nothing is redrawn.
        switch (state.key) {
        case keys::Left:
            state.answer = static_cast<int16_t>(state.answer + state.fastStep);
            if (state.answer > 99)
                state.answer = 99;
            break;
        case keys::Up:
            state.answer = static_cast<int16_t>(state.answer + 1);
            if (state.answer > 99)
                state.answer = 99;
            break;
        case keys::Right:
            state.answer = static_cast<int16_t>(state.answer - state.fastStep);
            if (state.answer < 1)
                state.answer = 1;
            break;
        case keys::Down:
            state.answer = static_cast<int16_t>(state.answer - 1);
            if (state.answer < 1)
                state.answer = 1;
            break;
        default:
            break;
        }
        angle = PercentToAngle(state.answer);
        // Repair only the changed part, overlapping the old edge by 3 degrees and staying one
        // pixel inside the black circle, which is never repainted.
        if (angle > state.previousAngle) {
            // Outline and fill share one colour, so no radius shows inside the slice. Going from
            // 40 to 49 percent (144 to 176 degrees) paints 141 to 176 blue.
            SetColor(1);
            SetFillStyle(SolidFill, 1);
            PieSlice(kPieCentreX, kPieCentreY, state.previousAngle - 3, angle, radius - 1);
        }
        if (angle < state.previousAngle) {
            SetColor(15);
            SetFillStyle(SolidFill, 15);
            PieSlice(kPieCentreX, kPieCentreY, angle, state.previousAngle + 3, radius - 1);
        }
    } while (state.key != keys::Enter && state.key != keys::Esc);

    if (state.key == keys::Enter) {
        // Angles are compared, not percentages. With target 40 and answer 50, blue runs to 180
        // degrees and the red outline to 144.
        const int16_t targetAngle = PercentToAngle(state.target);
        if (angle > targetAngle) {
            // Too large: the whole slice blue, the correct part of it outlined in red.
            SetColor(1);
            SetFillStyle(SolidFill, 1);
            PieSlice(kPieCentreX, kPieCentreY, 0, angle, radius);
            SetColor(4);
            PieSlice(kPieCentreX, kPieCentreY, 0, targetAngle, radius);
        } else {
            // Too small or exact: the missing part white with a red outline inside the circle.
            SetColor(4);
            SetFillStyle(SolidFill, 15);
            PieSlice(kPieCentreX, kPieCentreY, 0, targetAngle, radius - 2);
            SetColor(1);
            SetFillStyle(SolidFill, 1);
            // Drawn last, over the white slice, so that white remains only between the answer and
            // the target.
            PieSlice(kPieCentreX, kPieCentreY, 0, angle, radius);
        }
        ScorePercentEstimate();
    }
    if (state.key == keys::Esc)
        state.leaveExercise = true;
}
