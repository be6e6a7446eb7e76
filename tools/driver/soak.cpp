/*
 * Plays the whole program with random input through three hooks that RunSoak installs around one
 * RunScripted call. The key source steers: in the menu it picks the practice, elsewhere it checks
 * the global state with CheckInvariants and then types a RandomPress. The random hook answers the
 * program's own draws, and the present hook compares frames with the rows reported as drawn. An
 * empty string from the key source ends the run, and all findings gather in one SoakResult.
 */
#include "tools/driver/soak.h"

#include "app/program_main.h"
#include "app/program_state.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "tools/driver/program_driver.h"
#include "scoring/fixed_point.h"

#include <chrono>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string RandomPress(std::mt19937_64& rng) {
    using namespace keyscript;
    // Repeated entries are weights. K, M, H, P and S are also the second bytes of the extended
    // arrow and Delete codes, here typed without the leading zero. The p % 20 below relies on
    // exactly 20 entries.
    static const std::string presses[] = {Left,  Right,     Up,     Down, Left, Right, Up,
                                          Down,  "K",       "M",    "H",  "P",  Enter, Enter,
                                          Enter, Backspace, Delete, "S",  "s",  "x"};
    std::uniform_int_distribution<int> pick(0, 99);
    int p = pick(rng);
    // Out of 100 values, 0 to 24 give digits, 25 gives Esc, 26 to 30 a raw code and the other 69
    // an entry of the table.
    if (p < 25)
        return std::string(1, static_cast<char>('0' + p % 10)); // digits
    if (p < 26)
        return Esc;
    if (p < 31) { // any code at all, extended or not
        std::uniform_int_distribution<int> byte(0, 255);
        std::string press(1, static_cast<char>(byte(rng)));
        // A zero byte only introduces an extended code, so the second byte must come with it.
        if (press[0] == '\0')
            press.push_back(static_cast<char>(byte(rng)));
        return press;
    }
    return presses[p % 20];
}

} // namespace

// The menu is the only screen with the item boxes' dark grey shadow at this pixel.
bool InMenu() {
    return GetPixel(629, 20) == 8;
}

std::vector<std::string> CheckInvariants(int16_t mode) {
    std::vector<std::string> broken;
    auto require = [&](bool ok, const std::string& what) {
        if (!ok)
            broken.push_back(what);
    };
    const ProgramState& s = state;
    require(s.mode == mode, "mode " + std::to_string(s.mode));
    require(s.attempts >= 0, "attempts " + std::to_string(s.attempts));
    require(s.deviationSum >= 0, "deviationSum");
    if (s.attempts > 0) {
        require(s.attemptsText == DigitsOf(s.attempts), "attemptsText");
        require(s.deviation >= 0 && s.deviation <= 100, "deviation " + std::to_string(s.deviation));
        // Compared exactly, so a change to how the average is rounded has to be made here too.
        require(s.average == RoundToDecimals(s.deviationSum / s.attempts, 1), "average");
        // Rows count from 1 and an unused one holds a single space: after 5 attempts rows 1 to 5
        // are filled and 6 to 37 blank; from 37 on all are filled.
        const int filled = s.attempts < 37 ? s.attempts : 37;
        for (int i = 1; i <= 37; ++i)
            require((i <= filled) == (s.history[i] != " "), "history row " + std::to_string(i));
    }
    switch (s.taskRoll) {
    case 1:
    case 2:
    case 3: // bar adjustment: the fill stays inside the bar, the target on it
        require(s.answer >= 0 && s.answer <= s.barLength - 1,
                "bar answer " + std::to_string(s.answer));
        // The target is in pixels, percent times scale: at scale 3 it lies from 30 to 297.
        require(s.target >= 10 * s.scale && s.target <= 99 * s.scale, "bar target");
        require(s.scale >= 1 && s.scale <= 5, "scale");
        break;
    case 6:
    case 7: // pie adjustment: never a full circle, never empty
        require(s.answer >= 1 && s.answer <= 99, "pie answer " + std::to_string(s.answer));
        require(s.target >= 10 && s.target <= 99, "pie target");
        break;
    default:
        break;
    }
    if (mode != Fractions &&
        (s.taskRoll == 4 || s.taskRoll == 5 || s.taskRoll == 8 || s.taskRoll == 9))
        require(s.target >= 9 && s.target <= 98, "estimate target " + std::to_string(s.target));
    require(GetColor() >= 0 && GetColor() <= 15, "colour");
    return broken;
}

SoakResult RunSoak(int16_t mode, long keyPresses, uint64_t seed) {
    SoakResult result;
    headless::FreshRun();
    // What a backend that looks only at the drawn rows would show: every row that differs from
    // it at a present must be among the drawn ones. Nothing is shown before the first present
    // (no colour number is 255), which must therefore hand over every row.
    std::vector<uint8_t> shown(static_cast<std::size_t>(ScreenWidth) * ScreenHeight, 255);
    headless::SetPresentHook([&](const uint8_t* frame, const DrawnRows& drawn) {
        for (int y = 0; y < ScreenHeight; ++y) {
            uint8_t* row = &shown[static_cast<std::size_t>(y) * ScreenWidth];
            const uint8_t* now = frame + static_cast<std::ptrdiff_t>(y) * ScreenWidth;
            if (drawn.row[y]) {
                // Only drawn rows are copied, so a row that changed without being reported stays
                // different and is found again at later presents.
                std::memcpy(row, now, ScreenWidth);
            } else if (std::memcmp(row, now, ScreenWidth) != 0 && result.violations.size() < 5) {
                result.violations.push_back("row " + std::to_string(y) +
                                            " changed but was not handed over as drawn");
            }
            if (drawn.row[y] && (y < drawn.first || y > drawn.last) && result.violations.size() < 5)
                result.violations.push_back("drawn row " + std::to_string(y) +
                                            " outside first..last");
        }
    });
    // One generator feeds both the program's randoms and the key presses, so one extra draw
    // anywhere changes the rest of the run for that seed.
    std::mt19937_64 rng(seed);
    headless::SetRandomHook([&rng](int16_t n) -> int16_t {
        return static_cast<int16_t>(std::uniform_int_distribution<int>(0, n - 1)(rng));
    });
    int16_t lastAttempts = 0;
    headless::SetKeySource([&]() -> std::string {
        ++result.waits;
        // Menu waits return before the invariants and the key limit, and their keys are not
        // counted. Mode 3 types Down, Down, Enter.
        if (InMenu()) {
            ++result.exercises;
            std::string choose;
            for (int i = 1; i < mode; ++i)
                choose += keyscript::Down;
            return choose + keyscript::Enter;
        }
        if (result.violations.size() < 5)
            for (const std::string& v : CheckInvariants(mode))
                result.violations.push_back(v);
        // Only a rise counts: 3 to 5 adds 2, while a drop to 0 adds nothing and becomes the new
        // base.
        if (state.attempts > lastAttempts)
            result.scored += state.attempts - lastAttempts;
        lastAttempts = state.attempts;
        if (result.keys >= keyPresses)
            return "";
        ++result.keys;
        return RandomPress(rng);
    });
    auto start = std::chrono::steady_clock::now();
    // The menu never gets ESC here, so the program runs until the keys are used up.
    if (int code = headless::RunScripted(ProgramMain); code != -1)
        result.violations.push_back("the program ended with code " + std::to_string(code));
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The hooks refer to locals of this function and must not outlive it.
    headless::SetKeySource(nullptr);
    headless::SetRandomHook(nullptr);
    headless::SetPresentHook(nullptr);
    return result;
}
