// Helpers for everything that runs the program on the headless backend: the tests, the
// benchmarks, the fuzzer and the tools. (The GoogleTest fixture is in tests/test_support.h.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace headless {

// A fresh run: the headless backend forgets everything (graphics, fonts, keys, scripted randoms,
// console) and the program's state is new.
void FreshRun();

// Registers the driver and the font, opens the graphics and selects the font, as start-up does.
// False when a step fails.
bool OpenScreen();

// The colour of the pixel at distance d and angle degrees (counter-clockwise from 3 o'clock)
// from (cx, cy), rounded to the nearest pixel.
int PolarPixel(int cx, int cy, double d, double degrees);

// A screen reached by playing the whole program from a fresh run: the keys typed in order, and
// the random numbers it draws.
struct ScriptedScreen {
    std::string keys;
    std::vector<int16_t> randoms;
    // True: the randoms are all the program may ask for, every one used. False: after them the
    // generator answers (seeded with ODHAD_SEED, for instance).
    bool exactRandoms = true;
};

// Plays the program to the key wait after the last key; the framebuffer then holds the screen.
// False, with the reason in *why, when it does not play out exactly as scripted.
bool PlayToScreen(const ScriptedScreen& screen, std::string* why);

// The 640x480 picture (0xRRGGBB, row by row) the headless backend shows after these key codes,
// the program's randoms seeded as ODHAD_SEED seeds them in the real program.
std::vector<uint32_t> HeadlessPicture(const std::string& keys, const char* seed);

} // namespace headless
