// Patterns of a dithered picture's colour indexes, from the constant table.
#include "colour/dither.h"

#include <array>
#include <cstddef>

#include "colour/dither_table.h"
#include "colour/palette_mapping.h"

uint16_t PixelPatternTable[256] = {};

namespace {
constexpr uint8_t LevelWidth = 20; // channel values per dither level
constexpr size_t RegisterCount = 16;
constexpr size_t ChannelValues = 256;

constexpr uint8_t levelOf(uint8_t value) {
    return static_cast<uint8_t>(value / LevelWidth);
}

// Each channel value's share of the DitherTable index (the index is a sum of
// one share per channel), so that a colour's pattern takes three loads and
// two adds, not three divisions and two multiplies: this runs for every
// colour of every dithered picture.
struct ChannelShares {
    std::array<uint16_t, ChannelValues> red, green, blue;
};
constexpr ChannelShares Shares = [] {
    ChannelShares s{};
    for (size_t v = 0; v < ChannelValues; ++v) {
        const uint8_t level = levelOf(static_cast<uint8_t>(v));
        s.red[v] = static_cast<uint16_t>(ditherIndex(level, 0, 0));
        s.green[v] = static_cast<uint16_t>(ditherIndex(0, level, 0));
        s.blue[v] = static_cast<uint16_t>(ditherIndex(0, 0, level));
    }
    return s;
}();
static_assert(Shares.red[255] + Shares.green[254] + Shares.blue[7] ==
              ditherIndex(levelOf(255), levelOf(254), levelOf(7)));
} // namespace

uint8_t ditherLevel(uint8_t value) {
    return levelOf(value);
}

void fillDitherPatterns(const uint8_t* table, uint16_t count) {
    // The border byte and registersUsed stay as they are: the decoder owns them.
    for (size_t k = 0; k < RegisterCount; ++k)
        PaletteRegisters[k] = DitherPalette[k];
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* rgb = table + 3 * i;
        ColourIndexMap[i] = static_cast<uint8_t>(i);
        const size_t index = Shares.red[rgb[0]] + Shares.green[rgb[1]] + Shares.blue[rgb[2]];
        PixelPatternTable[i] = DitherTable[index];
    }
}

void initPatternTable() {
    // A 2 x 2 block of colour i for i below 16.
    for (unsigned i = 0; i < 256; ++i)
        PixelPatternTable[i] = static_cast<uint16_t>(i * 0x1111u);
}
