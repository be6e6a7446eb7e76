// The pupil sets the filled part of a bar to the target with the arrow keys.
#pragma once

void BarAdjustTask();
