// The seam between the platform layer and its backends (headless, window, web page, Windows), in
// both directions. Exactly one backend is linked into a program, so these are plain functions; a
// backend includes this header and no other of the platform's internals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// --- What a backend provides ----------------------------------------------------------------

// Opens the screen. False when no display can be used.
bool BackendOpen();
void BackendClose();

// Shows the 640x480 indexed framebuffer.
void BackendPresent(const uint8_t* framebuffer);

// Handles pending input events, feeding key codes to KeyboardPush. With timeoutMs > 0 it first
// waits up to that long for an event, with timeoutMs < 0 until one comes; with 0 it does not wait.
void BackendPump(int timeoutMs);

// Ends the program with this exit code: the one way out, for the program and for a backend
// (a closed window ends it with 0). Closes the screen first.
[[noreturn]] void BackendHalt(int code);
void BackendConsoleLine(std::string_view line);

// --- What a backend may call ----------------------------------------------------------------

// Puts one key code at the end of the keyboard buffer (an extended key is 0 and then its code).
void KeyboardPush(uint8_t code);
// How many more codes the key buffer holds: a backend takes no more than that from its own
// queue, so that what does not fit waits there instead of being dropped.
std::size_t KeyboardRoom();

// For a backend that scripts the random numbers (the headless one, for tests): the override is
// asked first and returns false to leave the number to the generator.
using RandomOverride = bool (*)(int16_t n, int16_t& value);
void SetRandomOverride(RandomOverride override);
