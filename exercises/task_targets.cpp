/*
 * Chooses what a task asks for and draws the parts that tasks share: the target text or fraction
 * and the empty bar. Everything passes through the shared state, so the order counts: the target
 * is first a percentage, is formatted as text, and for the bar adjustment is only then converted
 * to pixels.
 */
#include "exercises/task_targets.h"

#include "app/program_state.h"
#include "platform/graph.h"
#include "platform/random.h"
#include "scoring/fixed_point.h"

// The denominator is drawn once and the numerator again until the pair fits. Numerator 1 fits
// every denominator, so the loop can always end.
void GenerateFraction() {
    state.denominator = static_cast<int16_t>(Random(9) + 2);
    do {
        state.fractionRejected = false;
        state.numerator = static_cast<int16_t>(Random(11) + 1);
        // Draws of 10 and 11 also become 1, which makes 1 three times as likely as any other
        // numerator before rejection.
        if (state.numerator > 9)
            state.numerator = 1;
        // Divisors up to 5 are enough for denominators up to 10: 6/9 falls at 3, and a pair such
        // as 7/7 is caught by the equality test.
        for (int k = 5; k >= 2; --k)
            if (state.numerator % k == 0 && state.denominator % k == 0)
                state.fractionRejected = true;
        if (state.numerator > state.denominator)
            state.fractionRejected = true;
        if (state.numerator == state.denominator)
            state.fractionRejected = true;
    } while (state.fractionRejected);
    state.numeratorText = DigitsOf(state.numerator);
    state.denominatorText = DigitsOf(state.denominator);
}

void MakeFractionTarget() {
    GenerateFraction();
    // The exact share is kept beside the rounded target: 2/3 gives 66.67 and 67.
    state.fractionPercent = static_cast<double>(state.numerator) / state.denominator * 100;
    state.target = static_cast<int16_t>(RoundToInteger(state.fractionPercent));
    SetColor(1);
    OutTextXY(state.denominator < 10 ? 48 : 51, 50, state.numeratorText);
    OutTextXY(48, 65, state.denominatorText);
    MoveTo(46, 67);
    LineRel(10, 0);
    if (state.denominator == 10)
        LineRel(8, 0); // tenths need a longer fraction line
}

void FormatTargetText() {
    state.targetText = DigitsOf(state.target);
    if (state.mode == Percent)
        state.targetText += "%";
    if (state.mode == Decimal) {
        // Copied first, because targetText is overwritten before the digits are appended. Target 5
        // becomes "0,05".
        ShortText<10> digits = state.targetText;
        state.targetText = state.target < 10 ? "0,0" : "0,";
        state.targetText += digits;
    }
}

void ClearTargetBox() {
    SetFillStyle(SolidFill, 15);
    Bar(kTargetBox.x1, kTargetBox.y1, kTargetBox.x2, kTargetBox.y2);
}

void MakeBarTarget() {
    ClearTargetBox();
    state.target = static_cast<int16_t>(Random(90) + 10);
    if (state.mode == Fractions)
        MakeFractionTarget();
    state.scale = static_cast<int16_t>(Random(3) + 1);
    state.originX = 100;
    state.originY = 200;
    state.barLength = static_cast<int16_t>(100 * state.scale);
    state.barHeight = static_cast<int16_t>(Random(100) + 20);
    if (state.barShape == ThinBar) {
        // The block bar's two numbers above are drawn all the same and discarded.
        state.originX = 65;
        state.originY = 300;
        state.scale = static_cast<int16_t>(Random(4) + 2);
        state.barLength = static_cast<int16_t>(100 * state.scale);
        state.barHeight = 2;
    }
    state.answer = Random(50);
    state.fastStep = static_cast<int16_t>(6 * state.scale);
    FormatTargetText();
    // Must follow FormatTargetText, which needs the percentage: 45 at scale 3 becomes 135 pixels.
    state.target = static_cast<int16_t>(state.target * state.scale);
    SetColor(1);
    if (state.mode == Decimal || state.mode == Percent)
        OutTextXY(50, 50, state.targetText);
}

void DrawEmptyBar() {
    SetFillStyle(SolidFill, 15);
    Bar(kTaskArea.x1, kTaskArea.y1, kTaskArea.x2, kTaskArea.y2);
    SetFillStyle(SolidFill, 0);
    // Bar includes both corners, so length 100 covers x 100 to 200, and the grey inset by one
    // pixel leaves the black outline.
    Bar(state.originX, state.originY, state.originX + state.barLength,
        state.originY + state.barHeight);
    SetFillStyle(SolidFill, 7);
    Bar(state.originX + 1, state.originY + 1, state.originX + state.barLength - 1,
        state.originY + state.barHeight - 1);
}
