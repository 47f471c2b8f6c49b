// Mapping colour tables onto the sixteen palette registers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "colour/palette_mapping.h"

namespace {

// RGB of an EGA colour, built from the levels each bit pair stands for.
std::array<int, 3> egaRgb(int colour) {
    auto level = [colour](int primary, int secondary) {
        static constexpr int levels[4] = {0, 85, 170, 255};
        return levels[((colour >> primary) & 1) * 2 + ((colour >> secondary) & 1)];
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

// The level a channel value is nearest to, by the thresholds between levels.
int nearestLevelIndex(int value) {
    return value <= 42 ? 0 : value <= 127 ? 1 : value <= 212 ? 2 : 3;
}

int egaFromLevels(int r, int g, int b) {
    auto bits = [](int level, int primary, int secondary) {
        return ((level >> 1) << primary) | ((level & 1) << secondary);
    };
    return bits(r, 2, 5) | bits(g, 1, 4) | bits(b, 0, 3);
}

class PaletteMapping : public ::testing::Test {
  protected:
    void SetUp() override {
        registersUsed = 0;
        std::memset(PaletteRegisters, 0, sizeof PaletteRegisters);
        std::memset(ColourIndexMap, 0, sizeof ColourIndexMap);
    }
    static void map(const std::vector<uint8_t>& table, bool dithered = false) {
        mapColourTable(table.data(), static_cast<uint16_t>(table.size() / 3), dithered);
    }
};

TEST_F(PaletteMapping, EveryEgaColourMapsToItself) {
    for (int c = 0; c < 64; ++c) {
        const auto rgb = egaRgb(c);
        EXPECT_EQ(nearestEgaColour(static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                                   static_cast<uint8_t>(rgb[2])),
                  c)
            << "colour " << c;
        EXPECT_EQ(egaDistance(static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                              static_cast<uint8_t>(rgb[2]), static_cast<uint8_t>(c)),
                  0);
    }
}

TEST_F(PaletteMapping, NearestColourChoosesEachChannelAlone) {
    const int others[] = {0, 42, 43, 127, 128, 212, 213, 255};
    for (int v = 0; v < 256; ++v)
        for (int o : others) {
            const int expected = egaFromLevels(nearestLevelIndex(v), nearestLevelIndex(o),
                                               nearestLevelIndex(255 - o));
            ASSERT_EQ(nearestEgaColour(static_cast<uint8_t>(v), static_cast<uint8_t>(o),
                                       static_cast<uint8_t>(255 - o)),
                      expected)
                << "rgb " << v << "," << o << "," << 255 - o;
            const int rotated = egaFromLevels(nearestLevelIndex(o), nearestLevelIndex(255 - o),
                                              nearestLevelIndex(v));
            ASSERT_EQ(nearestEgaColour(static_cast<uint8_t>(o), static_cast<uint8_t>(255 - o),
                                       static_cast<uint8_t>(v)),
                      rotated)
                << "rgb " << o << "," << 255 - o << "," << v;
        }
}

TEST_F(PaletteMapping, NearestColourHasTheSmallestDistanceOfAllSixtyFour) {
    // Against a search of all 64 colours, the first of equal distances winning.
    const int blues[] = {0, 42, 43, 127, 128, 212, 213, 255};
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b : blues) {
                const auto red = static_cast<uint8_t>(r), green = static_cast<uint8_t>(g),
                           blue = static_cast<uint8_t>(b);
                int best = 0;
                uint16_t bestDistance = egaDistance(red, green, blue, 0);
                for (int c = 1; c < 64; ++c) {
                    const uint16_t d = egaDistance(red, green, blue, static_cast<uint8_t>(c));
                    if (d < bestDistance) {
                        best = c;
                        bestDistance = d;
                    }
                }
                ASSERT_EQ(nearestEgaColour(red, green, blue), best)
                    << "rgb " << r << "," << g << "," << b;
            }
}

TEST_F(PaletteMapping, DistanceIsTheSquaredErrorOverEight) {
    // (255,255,255) against black: 3 x 65025 / 8, the largest value.
    EXPECT_EQ(egaDistance(255, 255, 255, 0), 24384);
    EXPECT_EQ(egaDistance(128, 128, 0, 36), (127 * 127 + 128 * 128) / 8);
}

TEST_F(PaletteMapping, DefaultBlackAndWhiteTable) {
    map({0, 0, 0, 255, 255, 255});
    EXPECT_EQ(registersUsed, 2);
    EXPECT_EQ(PaletteRegisters[0], 0);
    EXPECT_EQ(PaletteRegisters[1], 63);
    EXPECT_EQ(ColourIndexMap[0], 0);
    EXPECT_EQ(ColourIndexMap[1], 1);
}

TEST_F(PaletteMapping, GreyRampTakesFourRegisters) {
    std::vector<uint8_t> ramp;
    for (int v = 0; v < 256; ++v)
        ramp.insert(ramp.end(),
                    {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)});
    map(ramp);
    EXPECT_EQ(registersUsed, 4);
    const uint8_t expected[4] = {0, 56, 7, 63};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(PaletteRegisters[k], expected[k]) << "register " << k;
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(ColourIndexMap[v], nearestLevelIndex(v)) << "entry " << v;
}

TEST_F(PaletteMapping, EntriesOnTheSameEgaColourShareARegister) {
    map({40, 40, 0, 0, 0, 0});
    EXPECT_EQ(registersUsed, 1);
    EXPECT_EQ(ColourIndexMap[0], 0);
    EXPECT_EQ(ColourIndexMap[1], 0);
}

// Sixteen distinct EGA colours first, bright red and green in registers 1
// and 2 and none of the others as near to (128, 128, 0) as those two.
std::vector<uint8_t> sixteenDistinctThenRest() {
    const int first[16] = {0, 36, 18, 1, 3, 5, 8, 9, 11, 13, 15, 17, 19, 23, 25, 63};
    std::vector<uint8_t> table;
    for (int c : first) {
        const auto rgb = egaRgb(c);
        table.insert(table.end(), {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                                   static_cast<uint8_t>(rgb[2])});
    }
    for (int i = 16; i < 256; ++i)
        table.insert(table.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13),
                                   static_cast<uint8_t>(i * 29)});
    table[3 * 16] = 128, table[3 * 16 + 1] = 128, table[3 * 16 + 2] = 0;
    return table;
}

TEST_F(PaletteMapping, FullRegistersTakeTheNearestLowestOnTies) {
    const auto table = sixteenDistinctThenRest();
    map(table);
    EXPECT_EQ(registersUsed, 16);
    // (128,128,0) lies as far from bright red as from bright green.
    EXPECT_EQ(ColourIndexMap[16], 1);
    // Reference: distances in real numbers, first register of the least.
    for (int i = 16; i < 256; ++i) {
        double best = 1e18;
        int bestRegister = -1;
        for (int k = 0; k < 16; ++k) {
            const auto rgb = egaRgb(PaletteRegisters[k]);
            double d = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const double e =
                    table[static_cast<size_t>(3 * i + ch)] - rgb[static_cast<size_t>(ch)];
                d += e * e;
            }
            if (d < best - 1e-9) {
                best = d;
                bestRegister = k;
            }
        }
        EXPECT_EQ(ColourIndexMap[i], bestRegister) << "entry " << i;
    }
}

TEST_F(PaletteMapping, LocalTableAddsRegistersAfterTheGlobalOnes) {
    // Global: ten distinct EGA colours.
    std::vector<uint8_t> global;
    for (int c = 0; c < 10; ++c) {
        const auto rgb = egaRgb(c);
        global.insert(global.end(), {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                                     static_cast<uint8_t>(rgb[2])});
    }
    map(global);
    ASSERT_EQ(registersUsed, 10);
    // Local: colour 3 again, then eight new ones (40-47), then a repeat of 41.
    std::vector<uint8_t> local;
    const int colours[10] = {3, 40, 41, 42, 43, 44, 45, 46, 47, 41};
    for (int c : colours) {
        const auto rgb = egaRgb(c);
        local.insert(local.end(), {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                                   static_cast<uint8_t>(rgb[2])});
    }
    map(local);
    EXPECT_EQ(registersUsed, 16);
    EXPECT_EQ(ColourIndexMap[0], 3);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(ColourIndexMap[i], 9 + i) << "entry " << i;
        EXPECT_EQ(PaletteRegisters[9 + i], colours[i]);
    }
    // 46 and 47 find no free register: nearest colour among the sixteen,
    // which for an exact EGA colour held nowhere is some other register.
    EXPECT_EQ(ColourIndexMap[7], nearestRegister(255, 170, 85));
    EXPECT_EQ(ColourIndexMap[9], 11) << "a colour already held keeps its register";
}

TEST_F(PaletteMapping, DitheredPictureLoadsTheFixedPalette) {
    map({255, 0, 0, 0, 0, 0}, true);
    EXPECT_EQ(registersUsed, 0);
    const uint8_t fixed[16] = {0, 9, 18, 27, 36, 45, 54, 63, 7, 8, 16, 24, 32, 40, 48, 56};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(PaletteRegisters[k], fixed[k]);
    EXPECT_EQ(ColourIndexMap[1], 1);
}

TEST_F(PaletteMapping, BackgroundMovesIntoRegisterZero) {
    // Index 2 (blue) is the background; index 3 shares register 0's black.
    map({0, 0, 0, 255, 255, 255, 0, 0, 255, 10, 10, 10});
    ASSERT_EQ(ColourIndexMap[2], 2);
    ASSERT_EQ(ColourIndexMap[3], 0);
    PaletteRegisters[16] = 5;
    placeBackgroundColour(2, 4, false);
    EXPECT_EQ(PaletteRegisters[0], 9);
    EXPECT_EQ(PaletteRegisters[2], 0);
    EXPECT_EQ(PaletteRegisters[16], 0);
    const uint8_t expected[4] = {2, 1, 0, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ColourIndexMap[i], expected[i]) << "entry " << i;
    // Every index still shows its own colour.
    EXPECT_EQ(PaletteRegisters[ColourIndexMap[2]], 9);
    EXPECT_EQ(PaletteRegisters[ColourIndexMap[0]], 0);
}

TEST_F(PaletteMapping, BackgroundLeftAloneForIndexZeroAndDither) {
    map({0, 0, 0, 255, 255, 255});
    PaletteRegisters[16] = 7;
    placeBackgroundColour(0, 2, false);
    EXPECT_EQ(PaletteRegisters[16], 0);
    EXPECT_EQ(PaletteRegisters[0], 0);

    ColourIndexMap[1] = 1;
    const uint8_t before = PaletteRegisters[1];
    placeBackgroundColour(1, 2, true);
    EXPECT_EQ(ColourIndexMap[1], 1);
    EXPECT_EQ(PaletteRegisters[1], before);
}

TEST_F(PaletteMapping, BackgroundBeyondTheTableMovesNothing) {
    // An earlier picture left index 9 on register 5; this one has two colours.
    map({0, 0, 0, 255, 255, 255});
    ColourIndexMap[9] = 5;
    PaletteRegisters[5] = 36;
    std::array<uint8_t, 17> before;
    std::memcpy(before.data(), PaletteRegisters, sizeof PaletteRegisters);
    placeBackgroundColour(9, 2, false);
    EXPECT_EQ(PaletteRegisters[0], 0);
    EXPECT_EQ(PaletteRegisters[5], 36);
    EXPECT_EQ(ColourIndexMap[0], 0);
    EXPECT_EQ(ColourIndexMap[9], 5);
    EXPECT_EQ(std::memcmp(before.data(), PaletteRegisters, 16), 0);
}

} // namespace
