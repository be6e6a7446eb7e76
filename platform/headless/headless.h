// The headless backend's controls for tests, the fuzzer and the screenshot tool: the same
// framebuffer with no window, key codes and random numbers from a script.
#pragma once

#include "platform/backend.h"  // DrawnRows
#include "platform/readback.h" // the drawing state, read back

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace headless {

// Thrown when the program waits for a key and the script has none left.
struct ScriptExhausted {};

// Thrown by Halt: the program ended with this exit code.
struct ProgramHalted {
    int code;
};

// Forgets everything: graphics closed, fonts and driver unregistered, no keys, no scripted
// randoms, console output cleared.
void Reset();

// Codes already waiting in the keyboard buffer, as if typed ahead.
void TypeAhead(std::string_view codes);

// Codes typed one key at a time while the program waits: a 0 comes together with the code that
// follows it, as the two codes of an extended key.
void ScriptKeys(std::string_view codes);
std::size_t KeysLeft();

// Asked for more codes whenever the program waits and the script is used up: the answer is
// typed next (it may hold several keys); an empty answer ends the run as above.
void SetKeySource(std::function<std::string()> source);

// Values that Random returns, in order; each must be below the n it is asked for. After them
// the hook (if set) or the generator answers.
void ScriptRandoms(const std::vector<int16_t>& values);
std::size_t RandomsLeft();
void SetRandomHook(std::function<int16_t(int16_t n)> hook);
// The n of every Random call since the last Reset.
const std::vector<int16_t>& RandomRequests();

// Runs a program (such as ProgramMain) on the script: its exit code when it returns or halts,
// or -1 when it waits for a key the script does not have. The screen stays as it was then.
int RunScripted(int (*program)());

// Makes the next InitGraph find no display.
void FailNextOpen();

std::string ConsoleOutput();
int PresentCount();
// The rows the last present was given as drawn.
const DrawnRows& LastPresentedRows();
// Called with every present's frame and drawn rows (nullptr: none); Reset removes it.
void SetPresentHook(std::function<void(const uint8_t*, const DrawnRows&)> hook);

// Writes the framebuffer as a PNG in the standard palette.
bool SavePng(const std::string& path);
bool SavePng(const std::string& path, const uint8_t* framebuffer);

} // namespace headless

// The headless backend's answer to Random: the scripted values, then the hook; false (the
// generator decides) when neither has one.
bool BackendRandomOverride(int16_t n, int16_t& value);

// Key-code helpers for scripts: "\0P" is the down arrow, and so on.
namespace keyscript {
inline const std::string Up("\0H", 2);
inline const std::string Down("\0P", 2);
inline const std::string Left("\0K", 2);
inline const std::string Right("\0M", 2);
inline const std::string Delete("\0S", 2);
inline const std::string Enter("\r");
inline const std::string Esc("\x1b");
inline const std::string Backspace("\b");
} // namespace keyscript
