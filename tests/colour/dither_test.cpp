// The dither table against its rule, its published rows, and the pattern fill.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "colour/dither.h"
#include "colour/dither_table.h"
#include "colour/palette_mapping.h"

namespace {

// Channel levels 0, 85, 170, 255 of an EGA colour.
std::array<int, 3> egaRgb(int colour) {
    auto level = [colour](int primary, int secondary) {
        return 170 * ((colour >> primary) & 1) + 85 * ((colour >> secondary) & 1);
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

std::array<int, 3> patternSums(uint16_t pattern) {
    std::array<int, 3> sum = {0, 0, 0};
    for (int pixel = 0; pixel < 4; ++pixel) {
        const auto rgb = egaRgb(DitherPalette[(pattern >> (4 * pixel)) & 0xF]);
        for (int ch = 0; ch < 3; ++ch)
            sum[static_cast<size_t>(ch)] += rgb[static_cast<size_t>(ch)];
    }
    return sum;
}

long error(const std::array<int, 3>& sum, int r, int g, int b) {
    const long dr = sum[0] - 85 * r, dg = sum[1] - 85 * g, db = sum[2] - 85 * b;
    return dr * dr + dg * dg + db * db;
}

std::string hex(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}

TEST(DitherTable, EveryEntryIsAsNearAsFourPaletteColoursAllow) {
    // Brute force: the channel sums of every ordered choice of four registers.
    std::set<std::array<int, 3>> reachable;
    for (int p = 0; p < 65536; ++p)
        reachable.insert(patternSums(static_cast<uint16_t>(p)));
    int exact = 0;
    for (int r = 0; r < 13; ++r)
        for (int g = 0; g < 13; ++g)
            for (int b = 0; b < 13; ++b) {
                long best = -1;
                for (const auto& sum : reachable) {
                    const long e = error(sum, r, g, b);
                    if (best < 0 || e < best)
                        best = e;
                }
                const uint16_t pattern = DitherTable[static_cast<size_t>(r * 169 + g * 13 + b)];
                ASSERT_EQ(error(patternSums(pattern), r, g, b), best)
                    << "levels " << r << "," << g << "," << b << " pattern " << hex(pattern);
                exact += best == 0;
            }
    EXPECT_EQ(exact, 1195);
}

TEST(DitherTable, PublishedRowsAreExact) {
    struct Row {
        int r, g, b;
        uint16_t pattern;
    };
    const uint16_t red[13] = {0x0000, 0x000C, 0xC00C, 0xC0CC, 0xCCCC, 0xC0C4, 0xCCC4,
                              0x40C4, 0x4CC4, 0x4044, 0x4C44, 0x4C44, 0x4444};
    const uint16_t green[13] = {0x0000, 0x000A, 0xA00A, 0xA0AA, 0xAAAA, 0xA0A2, 0xAAA2,
                                0x20A2, 0x2AA2, 0x2022, 0x2A22, 0x2A22, 0x2222};
    const uint16_t blue[13] = {0x0000, 0x0009, 0x9009, 0x9099, 0x9999, 0x9019, 0x9199,
                               0x1019, 0x9119, 0x1011, 0x1119, 0x1119, 0x1111};
    const uint16_t grey[13] = {0x0000, 0xA0C9, 0xBCCB, 0xBEDF, 0xFFFF, 0xFFF8, 0x8FF8,
                               0x8F88, 0x8888, 0x8887, 0x7887, 0x7877, 0x7777};
    std::vector<Row> rows;
    for (int q = 0; q < 13; ++q) {
        rows.push_back({q, 0, 0, red[q]});
        rows.push_back({0, q, 0, green[q]});
        rows.push_back({0, 0, q, blue[q]});
        rows.push_back({q, q, q, grey[q]});
    }
    rows.insert(rows.end(), {{0, 1, 1, 0xA009},
                             {0, 3, 6, 0xB1BB},
                             {12, 6, 0, 0x6446},
                             {8, 4, 2, 0xF4D6},
                             {10, 10, 4, 0x6886},
                             {12, 12, 0, 0x6666}});
    for (const Row& row : rows)
        EXPECT_EQ(hex(DitherTable[static_cast<size_t>(row.r * 169 + row.g * 13 + row.b)]),
                  hex(row.pattern))
            << "levels " << row.r << "," << row.g << "," << row.b;
}

TEST(DitherTable, TwoColoursTwiceStandOnDiagonals) {
    for (size_t i = 0; i < DitherTable.size(); ++i) {
        const uint16_t p = DitherTable[i];
        const int topLeft = p & 0xF, bottomLeft = (p >> 4) & 0xF, topRight = (p >> 8) & 0xF,
                  bottomRight = p >> 12;
        const std::multiset<int> colours = {topLeft, bottomLeft, topRight, bottomRight};
        const std::set<int> distinct(colours.begin(), colours.end());
        if (distinct.size() == 2 && colours.count(*distinct.begin()) == 2) {
            EXPECT_TRUE(topLeft == bottomRight && topRight == bottomLeft)
                << "entry " << i << " pattern " << hex(p);
        }
    }
}

TEST(DitherLevels, TwentyValuesALevel) {
    const std::pair<int, int> rows[] = {{0, 0},    {19, 0},   {20, 1},  {128, 6},
                                        {239, 11}, {240, 12}, {255, 12}};
    for (auto [value, level] : rows)
        EXPECT_EQ(ditherLevel(static_cast<uint8_t>(value)), level) << "value " << value;
}

TEST(DitherPatterns, FillSetsPaletteMapAndPatternsOfTheTableOnly) {
    std::memset(PaletteRegisters, 0x3F, sizeof PaletteRegisters);
    for (auto& p : PixelPatternTable)
        p = 0xBEEF;
    ColourIndexMap[3] = 77;
    registersUsed = 0;
    const uint8_t table[] = {255, 255, 255, 0, 0, 0, 128, 128, 128};
    fillDitherPatterns(table, 3);
    for (size_t k = 0; k < 16; ++k)
        EXPECT_EQ(PaletteRegisters[k], DitherPalette[k]);
    EXPECT_EQ(PaletteRegisters[16], 0x3F) << "the border is the decoder's";
    EXPECT_EQ(registersUsed, 0);
    EXPECT_EQ(hex(PixelPatternTable[0]), "7777");
    EXPECT_EQ(hex(PixelPatternTable[1]), "0000");
    EXPECT_EQ(hex(PixelPatternTable[2]), "8FF8");
    EXPECT_EQ(hex(PixelPatternTable[3]), "BEEF");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ColourIndexMap[i], i);
    EXPECT_EQ(ColourIndexMap[3], 77);
}

std::vector<PatternFill> fillsHere() {
    std::vector<PatternFill> fills;
    for (const PatternFill fill : {PatternFill::Portable, PatternFill::Avx2})
        if (patternFillAvailable(fill))
            fills.push_back(fill);
    return fills;
}

constexpr const char* FillNames[] = {"portable", "AVX2"};

// A colour table that ends where a page the process cannot read begins, so
// that a fill reading one byte past the table's count colours crashes.
struct TableAtPageEnd {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    uint8_t* pages = static_cast<uint8_t*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    TableAtPageEnd() { mprotect(pages + page, page, PROT_NONE); }
    ~TableAtPageEnd() { munmap(pages, 2 * page); }
    uint8_t* colours(uint16_t count) const { return pages + page - 3 * size_t{count}; }
};

TEST(DitherPatterns, EveryWayGivesEachColourItsPatternAndNothingBeyondTheCount) {
    // Every channel value in every channel, with neighbours on either side
    // of each level's edges, at every count (sixteen-colour steps and the
    // colours left over after them).
    std::array<uint8_t, 768> colours{};
    for (size_t i = 0; i < 256; ++i) {
        colours[3 * i] = static_cast<uint8_t>(i);
        colours[3 * i + 1] = static_cast<uint8_t>(255 - i);
        colours[3 * i + 2] = static_cast<uint8_t>(i * 97 + 19);
    }
    const TableAtPageEnd guarded;
    for (const PatternFill fill : fillsHere()) {
        for (uint16_t count = 1; count <= 256; ++count) {
            uint8_t* const table = guarded.colours(count);
            // A different window of the colours at each count.
            for (size_t k = 0; k < 3u * count; ++k)
                table[k] = colours[(k + 3u * count) % colours.size()];
            for (auto& p : PixelPatternTable)
                p = 0xBEEF;
            std::memset(ColourIndexMap, 0xEE, sizeof ColourIndexMap);
            fillDitherPatterns(table, count, fill);
            for (size_t i = 0; i < 256; ++i) {
                uint16_t expected = 0xBEEF;
                if (i < count) {
                    const uint8_t* rgb = table + 3 * i;
                    expected = DitherTable[static_cast<size_t>((rgb[0] / 20) * 169 +
                                                               (rgb[1] / 20) * 13 + rgb[2] / 20)];
                }
                ASSERT_EQ(hex(PixelPatternTable[i]), hex(expected))
                    << FillNames[static_cast<int>(fill)] << " count " << count << " index " << i;
                ASSERT_EQ(ColourIndexMap[i], i < count ? i : 0xEE)
                    << FillNames[static_cast<int>(fill)] << " count " << count << " index " << i;
            }
            for (size_t k = 0; k < 16; ++k)
                ASSERT_EQ(PaletteRegisters[k], DitherPalette[k]);
        }
    }
}

} // namespace
