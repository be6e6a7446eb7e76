// The pupil types the fraction that a bar or a pie shows: numerator, then denominator.
#pragma once

// Measured against the exact share of the fraction.
void FractionPieTask();
// Measured against the share rounded to a whole percentage, which is what the bar shows.
void FractionBarTask();
