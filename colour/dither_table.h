// The constant table of dithered pictures: the fixed sixteen-colour palette
// and the 2 x 2 pattern of every triple of channel levels.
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
