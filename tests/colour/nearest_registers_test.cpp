// Many colours mapped to their nearest registers at once against
// nearestRegister colour by colour: random register sets (repeated
// registers and equal distances among them), random tables and channel
// values at the edges of the levels; and whole tables mapped as entry by
// entry.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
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
        // Now and then a register holding no EGA colour, which no entry finds.
        if (upTo(3) == 0)
            registers[upTo(15)] = static_cast<uint8_t>(64 + upTo(191));
        // Few distinct colours now and then, so that the registers never
        // fill; or some colours rare, so that the sixteenth comes late.
        const uint32_t spread = std::array{255u, 60u, 140u}[upTo(2)];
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
        // All 17: a register above those taken, and the border, stay as they were.
        const std::vector<uint8_t> expectedRegisters(PaletteRegisters, PaletteRegisters + 17);
        const uint16_t expectedUsed = registersUsed;

        // Every way, and mapColourTable itself (the machine's fastest).
        for (const int way : {0, 1, 2, 3}) {
            const auto search = static_cast<DistanceSearch>(way < 3 ? way : 0);
            if (!distanceSearchAvailable(search))
                continue;
            std::memcpy(PaletteRegisters, registers, sizeof registers);
            registersUsed = taken;
            for (auto& m : ColourIndexMap)
                m = 0xEE;
            if (way < 3)
                mapOntoRegisters(table.data(), count, search);
            else
                mapColourTable(table.data(), count, false);
            ASSERT_EQ(registersUsed, expectedUsed) << "round " << round << " way " << way;
            ASSERT_EQ(std::vector<uint8_t>(PaletteRegisters, PaletteRegisters + 17),
                      expectedRegisters)
                << "round " << round << " way " << way;
            ASSERT_EQ(std::vector<uint8_t>(ColourIndexMap, ColourIndexMap + count), expectedMap)
                << "round " << round << " way " << way;
            if (way < 3)
                for (uint16_t i = count; i < 256; ++i)
                    ASSERT_EQ(ColourIndexMap[i], 0xEE) << "round " << round << " entry " << i;
        }
    }
}

// A table ending where readable memory ends (a local table read into the
// end of its buffer): no way reads a byte past its last entry, for any
// count of a step's remainder, taking registers or searching the nearest.
TEST(NearestRegisters, ReadNothingPastTheTable) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* pages =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    auto* end = static_cast<uint8_t*>(pages) + page;
    ASSERT_EQ(mprotect(end, page, PROT_NONE), 0);
    for (const int entries : {1, 2, 21, 22, 31, 32, 33, 43, 63, 64, 65, 255, 256}) {
        const auto count = static_cast<uint16_t>(entries);
        uint8_t* table = end - 3 * count;
        for (size_t b = 0; b < 3u * count; ++b)
            table[b] = static_cast<uint8_t>(b * 37);
        for (const DistanceSearch search :
             {DistanceSearch::Portable, DistanceSearch::Sse2, DistanceSearch::Avx512}) {
            if (!distanceSearchAvailable(search))
                continue;
            for (const int taken : {0, 16}) {
                for (uint8_t k = 0; k < 16; ++k)
                    PaletteRegisters[k] = static_cast<uint8_t>(k * 4);
                registersUsed = static_cast<uint16_t>(taken);
                mapOntoRegisters(table, count, search);
                const uint8_t* last = table + 3 * (count - 1);
                EXPECT_EQ(ColourIndexMap[count - 1], nearestRegister(last[0], last[1], last[2]))
                    << "count " << count;
            }
        }
    }
    munmap(pages, 2 * page);
}

// On a processor without AVX-512 (scripts/test.sh's emulated baseline run)
// the search falls to SSE2, so that the tests above really run it there.
TEST(NearestRegisters, ABaselineProcessorSearchesWithSse2) {
    if (std::getenv("VISTREL_BASELINE_PROCESSOR") == nullptr)
        GTEST_SKIP() << "only on an emulated baseline processor (scripts/test.sh's qemu-user run)";
    EXPECT_FALSE(distanceSearchAvailable(DistanceSearch::Avx512));
    EXPECT_EQ(fastestDistanceSearch(), DistanceSearch::Sse2);
}

} // namespace
