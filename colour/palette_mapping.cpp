// Maps a picture's colour tables onto the sixteen EGA palette registers.
#include "colour/palette_mapping.h"

#include "colour/dither.h"
#include "colour/nearest_registers.h"
#include "platform/display_adapter.h"

uint8_t PaletteRegisters[17] = {};
uint8_t ColourIndexMap[256] = {};
uint16_t registersUsed = 0;

namespace {

// Bits of an EGA colour: a primary bit is worth 170 of its channel, a secondary 85.
constexpr uint8_t PrimaryRed = 0x04;
constexpr uint8_t PrimaryGreen = 0x02;
constexpr uint8_t PrimaryBlue = 0x01;
constexpr uint8_t SecondaryRed = 0x20;
constexpr uint8_t SecondaryGreen = 0x10;
constexpr uint8_t SecondaryBlue = 0x08;
constexpr int RegisterCount = 16;
constexpr uint8_t BorderEntry = 16;
constexpr int ColourIndexCount = 256;

constexpr int egaLevel(uint8_t colour, uint8_t primary, uint8_t secondary) {
    return ((colour & primary) ? 170 : 0) + ((colour & secondary) ? 85 : 0);
}

} // namespace

uint16_t egaDistance(uint8_t red, uint8_t green, uint8_t blue, uint8_t colour) {
    const int dr = red - egaLevel(colour, PrimaryRed, SecondaryRed);
    const int dg = green - egaLevel(colour, PrimaryGreen, SecondaryGreen);
    const int db = blue - egaLevel(colour, PrimaryBlue, SecondaryBlue);
    // at most 3 x 255^2 / 8, well inside 16 bits
    return static_cast<uint16_t>((dr * dr + dg * dg + db * db) / 8);
}

// The channel levels 0, 85, 170 and 255 lie 85 apart, so two levels' squared
// errors differ by an odd multiple of 85: never by less than 8, so the
// division by eight in the distance joins no two sums, and the nearest colour
// is the nearest level of each channel alone. Halfway values (42.5, 127.5,
// 212.5) cannot occur.
constexpr uint8_t nearestLevel(uint8_t value) {
    return static_cast<uint8_t>((value + 42) / 85);
}

constexpr EgaChannelBits NearestEgaBits = [] {
    // Level 1 is the secondary bit, 2 the primary, 3 both.
    constexpr uint8_t LevelBits[3][4] = {
        {0, SecondaryRed, PrimaryRed, PrimaryRed | SecondaryRed},
        {0, SecondaryGreen, PrimaryGreen, PrimaryGreen | SecondaryGreen},
        {0, SecondaryBlue, PrimaryBlue, PrimaryBlue | SecondaryBlue},
    };
    EgaChannelBits bits{};
    for (int v = 0; v < 256; ++v) {
        const uint8_t level = nearestLevel(static_cast<uint8_t>(v));
        bits.red[v] = LevelBits[0][level];
        bits.green[v] = LevelBits[1][level];
        bits.blue[v] = LevelBits[2][level];
    }
    return bits;
}();

void assignRegister(uint16_t index, uint8_t colour) {
    for (uint16_t k = 0; k < registersUsed; ++k) {
        if (PaletteRegisters[k] == colour) {
            ColourIndexMap[index] = static_cast<uint8_t>(k);
            return;
        }
    }
    PaletteRegisters[registersUsed] = colour;
    ColourIndexMap[index] = static_cast<uint8_t>(registersUsed);
    ++registersUsed;
}

uint8_t nearestRegister(uint8_t red, uint8_t green, uint8_t blue) {
    // Compared with the EGA colour each register holds, not the table colour
    // that claimed it first.
    uint16_t bestDistance = 0xFFFF;
    uint8_t best = 0;
    for (int k = 0; k < RegisterCount; ++k) {
        const uint16_t d = egaDistance(red, green, blue, PaletteRegisters[k]);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<uint8_t>(k);
        }
    }
    return best;
}

void mapColourTable(const uint8_t* table, uint16_t count, bool dithered) {
    if (dithered) {
        fillDitherPatterns(table, count);
    } else {
        mapOntoRegisters(table, count);
    }
    // An index beyond the table names no colour of this picture; left alone,
    // its entry would show what an earlier picture mapped there. It shows as
    // index 0 does (a dithered picture's map is the identity, so entry 0 there
    // names index 0's pattern).
    const uint8_t beyond = count > 0 ? ColourIndexMap[0] : 0;
    for (int i = count; i < ColourIndexCount; ++i)
        ColourIndexMap[i] = beyond;
}

void setPaletteRegisters() {
    setPaletteBlock(PaletteRegisters);
}

void placeBackgroundColour(uint8_t background, uint16_t colourCount, bool dithered) {
    PaletteRegisters[BorderEntry] = 0;
    // A background index beyond the table names no colour of this picture:
    // its map entry is whatever an earlier picture left there, so the screen
    // would depend on that picture. Nothing is exchanged.
    if (background == 0 || background >= colourCount || dithered)
        return;
    const uint8_t r = ColourIndexMap[background];
    if (r == 0)
        return;
    // Register 0 is what a cleared screen or buffer shows, so the background
    // colour moves there; every index keeps its own colour.
    const uint8_t held = PaletteRegisters[0];
    PaletteRegisters[0] = PaletteRegisters[r];
    PaletteRegisters[r] = held;
    for (int i = 0; i < ColourIndexCount; ++i) {
        if (ColourIndexMap[i] == 0)
            ColourIndexMap[i] = r;
        else if (ColourIndexMap[i] == r)
            ColourIndexMap[i] = 0;
    }
}
