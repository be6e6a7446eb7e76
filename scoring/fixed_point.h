// Rounding and fixed-point texts decided on the decimal digits of a value, not on binary noise:
// 50 - 11/40 * 100 is 22.5 in decimal but 22.499999999999996 as a double, and rounds to 23.
#pragma once

#include <string>

// Significant decimal digits a value is judged by; far more than the program's numbers carry,
// far fewer than a double's binary noise.
inline constexpr int kSignificantDigits = 12;

// v rounded to n decimals, halves away from zero, as the nearest double.
double RoundToDecimals(double v, int decimals);

// v rounded to a whole number, halves away from zero.
long long RoundToInteger(double v);

// v rounded to kSignificantDigits significant digits: what comparisons of deviations are decided
// on, so that 5/3 against 2/3 is exactly 100 apart.
double ToSignificantDigits(double v);

// v with `decimals` digits after a point (none when 0), at least one digit before it, padded
// with leading blanks to `width` characters; a longer text is not shortened.
std::string FixedPointText(double v, int decimals, int width);
