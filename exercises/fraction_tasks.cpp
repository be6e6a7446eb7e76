#include "exercises/fraction_tasks.h"

#include "app/program_state.h"
#include "exercises/estimate_tasks.h"
#include "exercises/task_targets.h"
#include "exercises/typed_number.h"
#include "platform/graph.h"
#include "platform/kamenicky.h"
#include "scoring/fixed_point.h"
#include "scoring/scoring.h"

namespace {

void ClearHeaderBar() {
    SetFillStyle(SolidFill, 15);
    Bar(37, 5, 583, 19);
}

// Reads the typed fraction into numerator and denominator and shows it in blue beside the
// correct one in red. False after ESC in the numerator field: nothing more is drawn or scored.
// ESC in the denominator field keeps the generated denominator and goes on.
bool AskForFraction() {
    ClearHeaderBar();
    SetColor(1);
    OutTextXY(40, 3, "Napiš čitatele a stiskni <ENTER>"_k);
    MoveTo(281, 54);
    LineRel(8, 0);
    TypedNumber typed = ReadTypedNumber(280, 296, 281, 0);
    if (!typed.entered)
        return false;
    state.numerator = typed.value;
    SetColor(1);
    OutTextXY(282, 37, state.typedDigits);

    ClearHeaderBar();
    OutTextXY(40, 3, "Napiš jmenovatele a stiskni <ENTER>"_k);
    typed = ReadTypedNumber(310, 326, 311, 1);
    if (typed.entered) {
        state.denominator = typed.value;
        SetColor(1);
        OutTextXY(282, 54, state.typedDigits);
    }

    SetColor(4);
    MoveTo(311, 54);
    LineRel(8, 0);
    OutTextXY(312, 37, state.numeratorText);
    OutTextXY(312, 54, state.denominatorText);
    return true;
}

} // namespace

void FractionPieTask() {
    GenerateFraction();
    state.fractionPercent = static_cast<double>(state.numerator) / state.denominator * 100;
    ClearTargetBox();
    DrawEstimatePie(state.fractionPercent);
    if (!AskForFraction())
        return;
    ScoreFractionEstimate();
}

void FractionBarTask() {
    GenerateFraction();
    state.target = static_cast<int16_t>(
        RoundToInteger(static_cast<double>(state.numerator) / state.denominator * 100));
    ClearTargetBox();
    DrawEstimateBar();
    if (!AskForFraction())
        return;
    state.fractionPercent = state.target;
    ScoreFractionEstimate();
}
