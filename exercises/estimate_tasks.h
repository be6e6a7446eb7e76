// The pupil types the share of a bar or a pie that is filled in blue.
#pragma once

void BarEstimateTask();
void PieEstimateTask();

// A block bar with target percent of it blue; sets the bar's geometry.
void DrawEstimateBar();

// A pie centred at (kPieCentreX, kPieCentreY) with the guide and a blue slice of the given
// percentage.
void DrawEstimatePie(double percent);
