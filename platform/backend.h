// The seam between the platform layer and its backends (headless, window, web page, Windows), in
// both directions. Exactly one backend is linked into a program, so these are plain functions; a
// backend includes this header and no other of the platform's internals.
#pragma once

#include "platform/graph.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The rows of the picture that drawing wrote since the last present: row[y] for each such row
// (perhaps rewritten with the pixels it had), first and last the lowest and highest of them. Every
// other row is as it was at the last present, so a backend looks at these rows alone.
struct DrawnRows {
    int first = ScreenHeight; // ScreenHeight and -1: none
    int last = -1;
    bool row[ScreenHeight] = {};

    bool Any() const { return first <= last; }
};

// --- What a backend provides ----------------------------------------------------------------

// Opens the screen. False when no display can be used.
bool BackendOpen();
void BackendClose();

// Shows the 640x480 indexed framebuffer, of which the drawn rows changed since the last present.
// The first present after the screen opened has every row drawn.
void BackendPresent(const uint8_t* framebuffer, const DrawnRows& drawn);

// Handles pending input events, feeding key codes to KeyboardPush. With timeoutMs > 0 it first
// waits up to that long for an event, with timeoutMs < 0 until one comes; with 0 it does not wait.
void BackendPump(int timeoutMs);

// Ends the program with this exit code: the one way out, for the program and for a backend
// (a closed window ends it with 0). Closes the screen first.
[[noreturn]] void BackendHalt(int code);
void BackendConsoleLine(std::string_view line);

// --- What a backend may call ----------------------------------------------------------------

// The screen can no longer be shown (its connection broke, or what it needs cannot be had): the
// graphics service's one console line, and the end of the program with 1. A backend that cannot
// be closed any more says so to its BackendHalt first.
[[noreturn]] void GraphicsLost();

// Puts one key code at the end of the keyboard buffer (an extended key is 0 and then its code).
void KeyboardPush(uint8_t code);
// How many more codes the key buffer holds: a backend takes no more than that from its own
// queue, so that what does not fit waits there instead of being dropped.
std::size_t KeyboardRoom();

// For a backend that scripts the random numbers (the headless one, for tests): the override is
// asked first and returns false to leave the number to the generator.
using RandomOverride = bool (*)(int16_t n, int16_t& value);
void SetRandomOverride(RandomOverride override);
