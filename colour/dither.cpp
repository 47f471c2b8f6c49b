// Patterns of a dithered picture's colour indexes, from the constant table.
#include "colour/dither.h"

#include <cstddef>

#include "colour/dither_table.h"
#include "colour/palette_mapping.h"

uint16_t PixelPatternTable[256] = {};

namespace {
constexpr uint8_t LevelWidth = 20; // channel values per dither level
constexpr size_t RegisterCount = 16;
} // namespace

uint8_t ditherLevel(uint8_t value) {
    return static_cast<uint8_t>(value / LevelWidth);
}

void fillDitherPatterns(const uint8_t* table, uint16_t count) {
    // The border byte and registersUsed stay as they are: the decoder owns them.
    for (size_t k = 0; k < RegisterCount; ++k)
        PaletteRegisters[k] = DitherPalette[k];
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* rgb = table + 3 * i;
        ColourIndexMap[i] = static_cast<uint8_t>(i);
        const int index =
            ditherIndex(ditherLevel(rgb[0]), ditherLevel(rgb[1]), ditherLevel(rgb[2]));
        PixelPatternTable[i] = DitherTable[static_cast<size_t>(index)];
    }
}

void initPatternTable() {
    // A 2 x 2 block of colour i for i below 16.
    for (unsigned i = 0; i < 256; ++i)
        PixelPatternTable[i] = static_cast<uint16_t>(i * 0x1111u);
}
