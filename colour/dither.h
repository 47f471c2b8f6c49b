// The dithered double-size presentation: a fixed palette and 2 x 2 patterns.
#pragma once

#include <array>
#include <cstdint>

// levels of each channel in the dither table, 0-12
constexpr int DitherLevels = 13;

// The DitherTable entry of a triple of channel levels.
constexpr int ditherIndex(int red, int green, int blue) {
    return (red * DitherLevels + green) * DitherLevels + blue;
}

extern const std::array<uint8_t, 16> DitherPalette;
// 13 x 13 x 13 pattern words by red level x 169 + green level x 13 + blue level
extern const std::array<uint16_t, 2197> DitherTable;
// pattern of each colour index: bits 0-3 top-left, 4-7 bottom-left,
// 8-11 top-right, 12-15 bottom-right
extern uint16_t PixelPatternTable[256];

uint8_t ditherLevel(uint8_t value);
void fillDitherPatterns(const uint8_t* table, uint16_t count);
