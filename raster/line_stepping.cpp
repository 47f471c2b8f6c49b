// Line stepping for every writer: the next line of the image, interlaced or
// not, and where it starts in video memory and in the buffer.
#include "raster/line_stepping.h"

#include <algorithm>
#include <cstdint>

#include "platform/display_adapter.h"

RunWriterState writerState;

namespace {

constexpr uint16_t InterlaceStartRows[4] = {0, 4, 2, 1};
constexpr uint16_t InterlaceSteps[4] = {8, 8, 4, 2};
constexpr uint16_t InterlacePasses = 4;
constexpr uint8_t LeftPixel = 0x80;
constexpr uint8_t LeftPixelPair = 0xC0;

// The pixel mask of column x in its byte: a bit, or a pair for doubled
// pixels on the screen.
uint8_t maskOfColumn(uint32_t x) {
    const OutputGeometry& g = outputGeometry;
    return g.doublePixels
               ? static_cast<uint8_t>((g.blockMode ? LeftPixel : LeftPixelPair) >> (2 * (x % 4)))
               : static_cast<uint8_t>(LeftPixel >> (x % 8));
}

void dropLine() {
    RunWriterState& s = writerState;
    s.lineStartColumn = DroppedLineColumn;
    s.column = DroppedLineColumn;
    s.pixelsLeft = s.imageWidth;
}

} // namespace

uint32_t rowByteOf(uint32_t x) {
    return outputGeometry.doublePixels ? x / 4 : x / 8;
}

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
            ++s.interlacePass;
            planLineSteps();
            if (s.interlacePass >= InterlacePasses) {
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
        const uint8_t mask = maskOfColumn(x);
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
        s.lineBufferAddress = s.bufferAddress;
        s.lineScreenAddress = s.screenAddress;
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

void planLineSteps() {
    RunWriterState& s = writerState;
    const OutputGeometry& g = outputGeometry;
    LineStep& step = s.step;
    // Every line of the image starts in the same column: all stored or none.
    const bool stored = s.imageLeft < g.logicalWidth;
    if (!s.interlaced) {
        step.lines = 1;
        step.endLine = stored ? g.logicalLines : 0;
    } else if (s.interlacePass < InterlacePasses) {
        step.lines = InterlaceSteps[s.interlacePass];
        step.endLine =
            stored ? std::min<uint32_t>(static_cast<uint32_t>(s.imageBottom + 1), g.logicalLines)
                   : 0;
    } else {
        step.endLine = 0;
    }
    step.bufferLines = g.blockMode ? 2 : 1;
    step.bufferBytes = step.lines * step.bufferLines * BufferLineBytes;
    step.screenBytes =
        static_cast<uint16_t>(step.lines * (g.doubleLines ? 2 : 1) * BytesPerScreenLine);
    step.mask = maskOfColumn(s.imageLeft);
}
