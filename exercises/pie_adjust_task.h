// The pupil sets a pie slice to the target with the arrow keys; and what every pie shares.
#pragma once

#include <cstdint>

void PieAdjustTask();

// The end angle of a slice for a percentage: p * 3.6 degrees, rounded, halves away from zero.
int16_t PercentToAngle(double percent);

// The red direction guide beside a pie centred at (kPieCentreX, kPieCentreY): an arc of radius 200
// from about 1 to 19 degrees with a tick at its start and an arrowhead at its end. Draws with the
// caller's white fill; leaves the colour red.
void DrawPieGuide();
