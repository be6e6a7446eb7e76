// Random numbers: Random(n) is uniform in 0..n-1; Randomize seeds the generator from the clock
// (or, as a testing aid, from the ODHAD_SEED environment variable).
#pragma once

#include <cstdint>

int16_t Random(int16_t n);
void Randomize();
