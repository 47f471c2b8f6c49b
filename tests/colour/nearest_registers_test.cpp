// Many colours mapped to their nearest registers at once against
// nearestRegister colour by colour: random register sets (repeated
// registers and equal distances among them), random tables and every
// channel value at the edges of the levels.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "colour/nearest_registers.h"
#include "colour/palette_mapping.h"

namespace {

TEST(NearestRegisters, MatchNearestRegisterForEveryEntry) {
    std::mt19937 random(20261225);
    auto upTo = [&random](uint32_t n) {
        return std::uniform_int_distribution<uint32_t>(0, n)(random);
    };
    for (int round = 0; round < 200; ++round) {
        // Now and then few distinct colours, so that registers repeat.
        const uint32_t distinct = upTo(1) == 0 ? 1 + upTo(3) : 63;
        for (auto& r : PaletteRegisters)
            r = static_cast<uint8_t>(upTo(distinct));
        std::vector<uint8_t> table(3 * 256);
        for (auto& c : table) {
            // Half the channels near a level or halfway between two.
            const uint32_t near = 85 * upTo(3);
            c = static_cast<uint8_t>(upTo(1) == 0 ? upTo(255)
                                                  : std::min<uint32_t>(255, near + upTo(44)));
        }
        const auto first = static_cast<uint16_t>(upTo(255));
        const auto count = static_cast<uint16_t>(first + upTo(256 - first));
        for (auto& m : ColourIndexMap)
            m = 0xEE;
        mapNearestRegisters(table.data(), first, count);
        for (uint16_t i = 0; i < 256; ++i) {
            const uint8_t* rgb = table.data() + 3 * i;
            const uint8_t expected =
                i >= first && i < count ? nearestRegister(rgb[0], rgb[1], rgb[2]) : 0xEE;
            ASSERT_EQ(ColourIndexMap[i], expected)
                << "round " << round << " entry " << i << " rgb " << int{rgb[0]} << ","
                << int{rgb[1]} << "," << int{rgb[2]};
        }
    }
}

} // namespace
