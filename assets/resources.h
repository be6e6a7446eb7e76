// The display driver descriptor and the stroked font that the program holds in memory and
// registers at start-up. Writable copies: they belong to the program, and tests spoil them to
// reach the registration failures.
#pragma once

#include <cstddef>

extern unsigned char EgaVgaDriver[];
extern const std::size_t EgaVgaDriverSize;
extern unsigned char LittFont[];
extern const std::size_t LittFontSize;
