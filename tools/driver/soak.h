// A whole-program soak on the headless backend: random keys in one kind of practice, with the
// state's invariants checked every time the program waits for a key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SoakResult {
    long keys = 0;      // key presses typed
    long waits = 0;     // times the program waited for a key (invariants checked each time)
    long scored = 0;    // attempts scored
    long exercises = 0; // kinds of practice entered from the menu
    double seconds = 0;
    std::vector<std::string> violations; // the first few broken invariants, empty when sound
};

// mode: 1 decimal, 2 percent, 3 fractions. Deterministic for a given seed.
SoakResult RunSoak(int16_t mode, long keyPresses, uint64_t seed);

// Whether the screen shows the menu.
bool InMenu();

// The invariants of the program's state, as text lines for those that do not hold.
std::vector<std::string> CheckInvariants(int16_t mode);
