// Keyboard service: key codes, one byte at a time.
// A key with a character gives its code (ENTER 13, ESC 27, Backspace 8, "S" 83, ...); a key
// without one gives 0 and then its second code (up 72, down 80, left 75, right 77, Delete 83).
#pragma once

#include <cstdint>

// True while a code waits; takes nothing away. When none waits it presents the frame if it
// changed and sleeps in the event wait until an event comes, so a polling loop neither spins
// nor wakes on a timer; the first empty poll after a key returns at once.
bool KeyPressed();

// The next code, waiting for one (presenting the frame first if it changed).
uint8_t ReadKey();

namespace keys {
inline constexpr uint8_t Extended = 0;
inline constexpr uint8_t Backspace = 8;
inline constexpr uint8_t Tab = 9;
inline constexpr uint8_t Enter = 13;
inline constexpr uint8_t Esc = 27;
inline constexpr uint8_t Up = 72;
inline constexpr uint8_t Down = 80;
inline constexpr uint8_t Left = 75;
inline constexpr uint8_t Right = 77;
inline constexpr uint8_t Delete = 83;
inline constexpr uint8_t Home = 71;
inline constexpr uint8_t End = 79;
inline constexpr uint8_t PageUp = 73;
inline constexpr uint8_t PageDown = 81;
inline constexpr uint8_t Insert = 82;
// F1 to F10 follow one another from F1; F12 stands apart.
inline constexpr uint8_t F1 = 59;
inline constexpr uint8_t F12 = 134;
} // namespace keys
