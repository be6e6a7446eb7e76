// Targets of the tasks: the value to set or read, the bar's geometry, random proper fractions.
#pragma once

// The target box white again, before a new target; leaves the fill style white.
void ClearTargetBox();

// Target, bar geometry (for the barShape already chosen), starting fill and fast step of the
// bar adjustment; shows the target in the target box. The target ends up in pixels.
void MakeBarTarget();

// A random fraction as the target (its rounded percentage), drawn in the target box.
void MakeFractionTarget();

// A random proper fraction in lowest terms, 1..9 over 2..10, with its digits.
void GenerateFraction();

// The cleared task area with the bar of the current geometry: black outline, grey inside.
void DrawEmptyBar();

// targetText from target (a percentage) as the mode shows it: "0,45", "45%" or "45".
void FormatTargetText();
