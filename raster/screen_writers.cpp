// The pixel-run writers straight into video memory through the Graphics
// Controller. Each writer is a template compiled once per switch set, so the
// pixel loop tests no per-image switch.
#include "raster/screen_writers.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/display_adapter.h"
#include "raster/line_stepping.h"

namespace {

constexpr uint8_t LeftPixel = 0x80;
constexpr uint8_t LeftPixelPair = 0xC0;
// Only the four plane bits of a value reach the Set/Reset register.
constexpr uint8_t PlaneBits = 0x0F;

template <uint32_t Step, uint8_t Restart>
inline void advanceMask(uint8_t& mask, uint16_t& address) {
    mask = static_cast<uint8_t>(mask >> Step);
    if (mask == 0) {
        mask = Restart;
        ++address;
    }
}

// Loads the state once per line piece, walks the run over the screen and
// saves it. Store is called only for pixels inside the logical frame; the
// pixels beyond the logical width, and every pixel of a dropped line, only
// move the column, mask and address on, by their count.
template <uint32_t Step, uint8_t Restart, typename Store>
inline void walkRun(const uint8_t* pixels, uint16_t count, Store store) {
    RunWriterState& s = writerState;
    const uint32_t width = outputGeometry.logicalWidth;
    constexpr uint32_t slots = 8 / Step;
    uint32_t n = 0;
    while (n < count) {
        uint32_t column = s.column;
        uint32_t pixelsLeft = s.pixelsLeft;
        uint8_t mask = s.pixelMask;
        uint16_t address = s.screenAddress;
        const uint32_t take = std::min<uint32_t>(count - n, pixelsLeft);
        const uint32_t stored = column < width ? std::min(take, width - column) : 0;
        const uint8_t* piece = pixels + n;
        for (uint32_t i = 0; i < stored; ++i) {
            store(piece[i], mask, address);
            advanceMask<Step, Restart>(mask, address);
        }
        if (const uint32_t skipped = take - stored; skipped != 0) {
            const uint32_t end =
                (7 - static_cast<uint32_t>(std::countr_zero(mask))) / Step + skipped;
            address = static_cast<uint16_t>(address + end / slots);
            mask = static_cast<uint8_t>(Restart >> (Step * (end % slots)));
        }
        n += take;
        s.column = column + take;
        s.pixelsLeft = static_cast<uint16_t>(pixelsLeft - take);
        s.pixelMask = mask;
        s.screenAddress = address;
        if (s.pixelsLeft == 0)
            advanceLine();
    }
}

inline void storeScreenByte(uint16_t address) {
    // The read loads the latches; the write then changes only the Bit Mask's
    // pixels, all four planes taking the Set/Reset colour.
    (void)readVideoByte(address);
    writeVideoByte(address, 0xFF);
}

template <bool SkipColourZero, bool DoubleLines, bool DoublePixels>
void screenWriter(const uint8_t* pixels, uint16_t count) {
    constexpr uint32_t step = DoublePixels ? 2 : 1;
    constexpr uint8_t restart = DoublePixels ? LeftPixelPair : LeftPixel;
    uint8_t setResetColour = writerState.setResetColour;
    walkRun<step, restart>(
        pixels, count, [&setResetColour](uint8_t value, uint8_t mask, uint16_t address) {
            const uint8_t colour = value & PlaneBits;
            if constexpr (SkipColourZero)
                if (colour == 0)
                    return;
            if (colour != setResetColour) {
                outByte(GraphicsIndexPort, SetResetIndex);
                outByte(GraphicsDataPort, colour);
                // Bit Mask stays selected, so each later pixel needs one write.
                outByte(GraphicsIndexPort, BitMaskIndex);
                setResetColour = colour;
            }
            outByte(GraphicsDataPort, mask);
            storeScreenByte(address);
            if constexpr (DoubleLines)
                storeScreenByte(static_cast<uint16_t>(address + BytesPerScreenLine));
        });
    writerState.setResetColour = setResetColour;
}

// Indexed by skip colour 0, doubled lines, doubled pixels (bits 2, 1, 0).
constexpr RunWriter ScreenWriters[8] = {
    screenWriter<false, false, false>, screenWriter<false, false, true>,
    screenWriter<false, true, false>,  screenWriter<false, true, true>,
    screenWriter<true, false, false>,  screenWriter<true, false, true>,
    screenWriter<true, true, false>,   screenWriter<true, true, true>,
};

} // namespace

RunWriter chooseScreenWriter(bool skipColourZero, bool doubleLines, bool doublePixels) {
    return ScreenWriters[(skipColourZero ? 4 : 0) | (doubleLines ? 2 : 0) | (doublePixels ? 1 : 0)];
}
