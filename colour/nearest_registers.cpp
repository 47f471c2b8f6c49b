// The nearest register of many colours: nearestRegister's sum of squared
// channel errors, divided by eight, for all sixteen registers side by side
// (a loop the compiler runs several registers at a time), then the first
// register of the least.
#include "colour/nearest_registers.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "colour/palette_mapping.h"

namespace {

constexpr size_t RegisterCount = 16;

// A channel's level of an EGA colour from its primary and secondary bits,
// as egaDistance weighs them.
constexpr int32_t levelOf(uint8_t colour, int primaryBit, int secondaryBit) {
    return ((colour >> primaryBit) & 1 ? 170 : 0) + ((colour >> secondaryBit) & 1 ? 85 : 0);
}

} // namespace

void mapNearestRegisters(const uint8_t* table, uint16_t first, uint16_t count) {
    std::array<int32_t, RegisterCount> red{}, green{}, blue{};
    for (size_t k = 0; k < RegisterCount; ++k) {
        red[k] = levelOf(PaletteRegisters[k], 2, 5);
        green[k] = levelOf(PaletteRegisters[k], 1, 4);
        blue[k] = levelOf(PaletteRegisters[k], 0, 3);
    }
    for (uint16_t i = first; i < count; ++i) {
        const uint8_t* rgb = table + 3 * i;
        std::array<int32_t, RegisterCount> distance{};
        for (size_t k = 0; k < RegisterCount; ++k) {
            const int32_t dr = rgb[0] - red[k], dg = rgb[1] - green[k], db = rgb[2] - blue[k];
            distance[k] = (dr * dr + dg * dg + db * db) >> 3;
        }
        const int32_t least = *std::min_element(distance.begin(), distance.end());
        size_t k = 0;
        while (distance[k] != least)
            ++k;
        ColourIndexMap[i] = static_cast<uint8_t>(k);
    }
}
