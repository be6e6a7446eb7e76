#include "scoring/scoring.h"

#include "app/program_state.h"
#include "scoring/fixed_point.h"
#include "scoring/results.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// The count is 16-bit. Past its largest value an attempt is still scored and shown, but no
// longer counted, so the count and the average stay true for the attempts they cover.
bool CountAttempt() {
    if (state.attempts == INT16_MAX)
        return false;
    ++state.attempts;
    state.attemptsText = DigitsOf(state.attempts);
    return true;
}

void FinishScoring(bool counted, bool markTarget) {
    if (counted) {
        state.deviationSum += state.deviation;
        state.average = RoundToDecimals(state.deviationSum / state.attempts, 1);
        state.averageText = FixedPointText(state.average, 1, 3);
    }
    state.deviationText = FixedPointText(state.deviation, 0, 2);
    state.deviationText += "%";
    ShowResults(markTarget);
}

} // namespace

void ScoreBarAdjustment() {
    bool counted = CountAttempt();
    int d = state.target - state.answer;
    state.deviation = std::abs(d) / static_cast<double>(state.scale);
    FinishScoring(counted, true);
}

void ScorePercentEstimate() {
    bool counted = CountAttempt();
    state.deviation = std::abs(state.target - state.answer);
    FinishScoring(counted, false);
}

void ScoreFractionEstimate() {
    bool counted = CountAttempt();
    if (state.denominator == 0) {
        // A typed denominator of 0 has no share: scored as the largest deviation.
        state.deviation = 99;
    } else {
        double p = static_cast<double>(state.numerator) / state.denominator * 100;
        // Decided and kept on the decimal digits: 5/3 against 2/3 is 100.00000000000003 in
        // binary, which must count as 100, in the cap and in every figure after it.
        state.deviation = ToSignificantDigits(std::fabs(state.fractionPercent - p));
        if (state.deviation > 100)
            state.deviation = 99;
    }
    FinishScoring(counted, false);
}
