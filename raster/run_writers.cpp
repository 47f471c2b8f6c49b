// Line stepping for every writer, and the pixel-run writers straight into
// video memory through the Graphics Controller. Each writer is a template
// compiled once per switch set, so the pixel loop tests no per-image switch.
#include "raster/run_writers.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "platform/display_adapter.h"

RunWriterState writerState;

namespace {

constexpr uint16_t InterlaceStartRows[4] = {0, 4, 2, 1};
constexpr uint16_t InterlaceSteps[4] = {8, 8, 4, 2};
constexpr uint16_t InterlacePasses = 4;
constexpr uint8_t LeftPixel = 0x80;
constexpr uint8_t LeftPixelPair = 0xC0;
// Only the four plane bits of a value reach the Set/Reset register.
constexpr uint8_t PlaneBits = 0x0F;

// The byte of a plane row that holds column x: four pixels a byte when
// doubled, else eight.
uint32_t rowByteOf(uint32_t x) {
    return outputGeometry.doublePixels ? x / 4 : x / 8;
}

void dropLine() {
    RunWriterState& s = writerState;
    s.lineStartColumn = DroppedLineColumn;
    s.column = DroppedLineColumn;
    s.pixelsLeft = s.imageWidth;
}

} // namespace

void advanceLine() {
    RunWriterState& s = writerState;
    s.lineStartColumn = s.imageLeft;
    if (s.interlaced) {
        if (s.interlacePass >= InterlacePasses) {
            dropLine();
            return;
        }
        int32_t next = static_cast<int32_t>(s.currentLine) + InterlaceSteps[s.interlacePass];
        while (next > s.imageBottom) {
            if (++s.interlacePass >= InterlacePasses) {
                // More data than the four passes hold: the rest is dropped.
                dropLine();
                return;
            }
            next = s.imageTop + InterlaceStartRows[s.interlacePass];
        }
        s.currentLine = static_cast<uint32_t>(next);
    } else if (s.currentLine < outputGeometry.logicalLines) {
        // Excess data fills the lines below the image down to the last logical
        // line; held there after, so no count of lines wraps back to the top.
        ++s.currentLine;
    }
    startLine();
}

namespace {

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

void startLine() {
    RunWriterState& s = writerState;
    const OutputGeometry& g = outputGeometry;
    if (s.currentLine >= g.logicalLines) {
        dropLine();
        return;
    }
    s.pixelsLeft = s.imageWidth;
    const uint32_t x = s.lineStartColumn;
    const uint32_t y = s.currentLine;
    if (x < g.logicalWidth) {
        const uint32_t byteInRow = rowByteOf(x);
        const uint8_t mask =
            g.doublePixels
                ? static_cast<uint8_t>((g.blockMode ? LeftPixel : LeftPixelPair) >> (2 * (x % 4)))
                : static_cast<uint8_t>(LeftPixel >> (x % 8));
        const uint32_t screenLine = g.doubleLines ? 2 * y : y;
        const uint32_t bufferLine = g.blockMode ? 2 * y : y;
        s.screenAddress = static_cast<uint16_t>(screenLine * BytesPerScreenLine + byteInRow);
        s.bufferAddress = bufferLine * BufferLineBytes + byteInRow;
        // The line's columns are in the box already (markImageColumns).
        BufferBox& box = s.dirtyBox;
        const uint32_t lineEnd = bufferLine + (g.blockMode ? 2 : 1);
        if (bufferLine < box.firstLine)
            box.firstLine = static_cast<uint16_t>(bufferLine);
        if (lineEnd > box.endLine)
            box.endLine = static_cast<uint16_t>(lineEnd);
        s.pixelMask = mask;
    }
    // A line starting beyond the logical width stores nothing, so its address
    // is not needed (nor computed, so it cannot point outside the buffer).
    s.column = s.lineStartColumn;
}

void markImageColumns() {
    const RunWriterState& s = writerState;
    const uint32_t width = outputGeometry.logicalWidth;
    if (s.imageLeft >= width || s.imageWidth == 0)
        return;
    // Pixels beyond the logical width are not stored.
    const uint32_t last = std::min<uint32_t>(s.imageLeft + s.imageWidth, width) - 1;
    BufferBox& box = writerState.dirtyBox;
    box.firstByte =
        static_cast<uint16_t>(std::min(uint32_t{box.firstByte}, rowByteOf(s.imageLeft)));
    box.endByte = static_cast<uint16_t>(std::max(uint32_t{box.endByte}, rowByteOf(last) + 1));
}

RunWriter chooseScreenWriter(bool skipColourZero, bool doubleLines, bool doublePixels) {
    return ScreenWriters[(skipColourZero ? 4 : 0) | (doubleLines ? 2 : 0) | (doublePixels ? 1 : 0)];
}

void dropRun(const uint8_t*, uint16_t) {}
