// Patterns of a dithered picture's colour indexes, from the constant table.
#include "colour/dither.h"

#include <array>
#include <cstddef>

#include "colour/dither_table.h"
#include "colour/dither_vector.h"
#include "colour/palette_mapping.h"
#include "processor/features.h"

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
// The patterns and map entries of colours first to count - 1.
inline void fillOneAtATime(const uint8_t* table, uint16_t first, uint16_t count) {
    for (uint16_t i = first; i < count; ++i) {
        const uint8_t* rgb = table + 3 * i;
        ColourIndexMap[i] = static_cast<uint8_t>(i);
        const size_t index = Shares.red[rgb[0]] + Shares.green[rgb[1]] + Shares.blue[rgb[2]];
        PixelPatternTable[i] = DitherTable[index];
    }
}
} // namespace

uint8_t ditherLevel(uint8_t value) {
    return levelOf(value);
}

bool patternFillAvailable(PatternFill fill) {
    switch (fill) {
    case PatternFill::Portable:
        return true;
    case PatternFill::Avx2: {
        static const bool available = patternFillAvx2Built() && machineHas(MachineFeature::Avx2);
        return available;
    }
    }
    return false;
}

PatternFill fastestPatternFill() {
    static const PatternFill fastest =
        patternFillAvailable(PatternFill::Avx2) ? PatternFill::Avx2 : PatternFill::Portable;
    return fastest;
}

void fillDitherPatterns(const uint8_t* table, uint16_t count, PatternFill fill) {
    // The border byte and registersUsed stay as they are: the decoder owns them.
    for (size_t k = 0; k < RegisterCount; ++k)
        PaletteRegisters[k] = DitherPalette[k];
    // (A table of under 11 colours holds no eight-colour step's 32 bytes.)
    if (fill == PatternFill::Avx2 && count >= 11 && patternFillAvailable(fill)) {
        // The indexes eight colours a step, then the patterns one load each.
        // One colour at a time the loop is bound by its seven loads (a
        // 256-colour table was a tenth of a 32 x 32 thumbnail's decode). On
        // the machine at hand an AVX-512 way, sixteen colours a step, was no
        // faster; a gather of the patterns took twice as long as these
        // loads, and so did this loop kept from being vectorised (the
        // compiler's vector form puts the loads' results together eight a
        // store).
        const uint16_t indexed = indexPatternsAvx2(table, count);
        for (uint16_t i = 0; i < indexed; ++i)
            PixelPatternTable[i] = DitherTable[PixelPatternTable[i]];
        fillOneAtATime(table, indexed, count);
        return;
    }
    fillOneAtATime(table, 0, count);
}

void initPatternTable() {
    // A 2 x 2 block of colour i for i below 16.
    for (unsigned i = 0; i < 256; ++i)
        PixelPatternTable[i] = static_cast<uint16_t>(i * 0x1111u);
}
