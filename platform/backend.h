// What a backend provides to the platform layer. Exactly one backend (window, headless, web) is
// linked into a program, so these are plain functions.
#pragma once

#include <cstdint>
#include <string_view>

// Opens the screen. False when no display can be used.
bool BackendOpen();
void BackendClose();

// Shows the 640x480 indexed framebuffer.
void BackendPresent(const uint8_t* framebuffer);

// Handles pending input events, feeding key codes to KeyboardPush. With timeoutMs > 0 it first
// waits up to that long for an event, with timeoutMs < 0 until one comes; with 0 it does not wait.
void BackendPump(int timeoutMs);

[[noreturn]] void BackendHalt(int code);
void BackendConsoleLine(std::string_view line);

// Lets tests decide what Random returns; false leaves it to the generator.
bool BackendRandomOverride(int16_t n, int16_t& value);
