// The drawing state, read back by tests through the headless backend's header; the program
// itself never asks for it.
#pragma once

#include <cstdint>

int16_t GetColor();
int16_t GetFillColor();
int16_t GetTextSize();
int16_t GetX();
int16_t GetY();
uint8_t GetPixel(int x, int y); // 0 outside the screen
