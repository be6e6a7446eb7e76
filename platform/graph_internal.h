// Shared by the platform's own sources: the graphics state and raw drawing helpers.
#pragma once

#include "platform/backend.h"
#include "platform/graph.h"

#include <cstddef>
#include <cstdint>

struct GraphState {
    bool open = false;
    DrawnRows drawn; // since the last present
    bool driverRegistered = false;
    int16_t result = grOk;
    uint8_t color = 15;
    uint8_t fillColor = 15;
    int16_t fillPattern = SolidFill;
    int cpX = 0;
    int cpY = 0;
    int16_t textFont = 0;
    int16_t textSize = 4;
    uint8_t pixels[ScreenHeight][ScreenWidth] = {};
};

GraphState& Graph();

// Ends the program with the graphics service's message unless the screen is open.
void RequireGraphics();

// Presents the frame if anything was drawn since the last present.
void PresentIfDirty();

// Horizontal span x1..x2 on row y in colour c, clipped; x1 <= x2 expected.
void FillSpan(int x1, int x2, int y, uint8_t c);
// Line with both end pixels in colour c, clipped.
void RawLine(int x1, int y1, int x2, int y2, uint8_t c);

// Text rendering (text.cpp).
void DrawText(int x, int y, std::string_view text, int& advance);
int TextAdvance(std::string_view text);
bool FontRegistered(int16_t font);
int16_t FontIdByName(std::string_view name);
int16_t ParseAndRegisterFont(const void* data, std::size_t size);
void ResetFonts();

// Fresh state for tests: closes nothing, forgets everything.
void ResetGraphState();

// Keyboard (keyboard.cpp); KeyboardPush and KeyboardRoom are in platform/backend.h.
void KeyboardClear();
