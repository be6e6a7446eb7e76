// A small PNG writer for indexed images in the 16-colour palette (screenshots, icons).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PNG bytes of a width x height image of colour numbers 0..15.
std::vector<uint8_t> EncodePng(const uint8_t* pixels, int width, int height);
bool WritePng(const std::string& path, const uint8_t* pixels, int width, int height);

// The same with one colour number (0..15) fully transparent, for pictures that are laid over
// something else, such as icons. The palette stays the same; a tRNS chunk marks the colour.
std::vector<uint8_t> EncodePng(const uint8_t* pixels, int width, int height,
                               uint8_t transparentColor);
bool WritePng(const std::string& path, const uint8_t* pixels, int width, int height,
              uint8_t transparentColor);
