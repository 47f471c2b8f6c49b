// Many colours mapped to their nearest registers at once against
// nearestRegister colour by colour: random register sets (repeated
// registers and equal distances among them), random tables and channel
// values at the edges of the levels; and whole tables mapped as entry by
// entry.
#include <gtest/gtest.h>

#include <cstring>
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
        for (const DistanceSearch search :
             {DistanceSearch::Portable, DistanceSearch::Sse2, DistanceSearch::Avx512}) {
            if (!distanceSearchAvailable(search))
                continue;
            for (auto& m : ColourIndexMap)
                m = 0xEE;
            mapNearestRegisters(table.data(), first, count, search);
            for (uint16_t i = 0; i < 256; ++i) {
                const uint8_t* rgb = table.data() + 3 * i;
                const uint8_t expected =
                    i >= first && i < count ? nearestRegister(rgb[0], rgb[1], rgb[2]) : 0xEE;
                ASSERT_EQ(ColourIndexMap[i], expected)
                    << "round " << round << " search " << static_cast<int>(search) << " entry " << i
                    << " rgb " << int{rgb[0]} << "," << int{rgb[1]} << "," << int{rgb[2]};
            }
        }
    }
}

// A later table (a local one after the global) starts with registers
// taken: the whole mapping, register taking and nearest registers alike,
// against the entry-by-entry way.
TEST(NearestRegisters, TableMappingMatchesEntryByEntry) {
    std::mt19937 random(20261226);
    auto upTo = [&random](uint32_t n) {
        return std::uniform_int_distribution<uint32_t>(0, n)(random);
    };
    for (int round = 0; round < 300; ++round) {
        const auto taken = static_cast<uint16_t>(upTo(16));
        uint8_t registers[17];
        for (auto& r : registers)
            r = static_cast<uint8_t>(upTo(upTo(1) == 0 ? 7 : 63));
        // Few distinct colours now and then, so that the registers never fill.
        const uint32_t spread = upTo(1) == 0 ? 255 : 60;
        const auto count = static_cast<uint16_t>(upTo(256));
        std::vector<uint8_t> table(3 * 256);
        for (auto& c : table)
            c = static_cast<uint8_t>(upTo(spread));

        std::memcpy(PaletteRegisters, registers, sizeof registers);
        registersUsed = taken;
        for (uint16_t i = 0; i < count; ++i) {
            const uint8_t* rgb = table.data() + 3 * i;
            if (registersUsed < 16)
                assignRegister(i, nearestEgaColour(rgb[0], rgb[1], rgb[2]));
            else
                ColourIndexMap[i] = nearestRegister(rgb[0], rgb[1], rgb[2]);
        }
        const std::vector<uint8_t> expectedMap(ColourIndexMap, ColourIndexMap + count);
        const std::vector<uint8_t> expectedRegisters(PaletteRegisters, PaletteRegisters + 16);
        const uint16_t expectedUsed = registersUsed;

        std::memcpy(PaletteRegisters, registers, sizeof registers);
        registersUsed = taken;
        mapColourTable(table.data(), count, false);
        ASSERT_EQ(registersUsed, expectedUsed) << "round " << round;
        ASSERT_EQ(std::vector<uint8_t>(PaletteRegisters, PaletteRegisters + 16), expectedRegisters)
            << "round " << round;
        ASSERT_EQ(std::vector<uint8_t>(ColourIndexMap, ColourIndexMap + count), expectedMap)
            << "round " << round;
    }
}

} // namespace
