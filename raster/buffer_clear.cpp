// The clear before a file's first image in the buffer, and its end once the
// image's data have ended.
#include "raster/buffer_clear.h"

#include <algorithm>
#include <cstring>

#include "raster/image_output.h"
#include "raster/line_stepping.h"

namespace {

// Plane rows are cleared in whole 16-byte pieces (five to a row), each one
// fixed-size store: a narrow picture's rows then cost a store apiece, where
// a memset call a row would cost more than the bytes.
constexpr uint32_t ClearPieceBytes = 16;
static_assert(PlaneRowBytes % ClearPieceBytes == 0);

// Written out: a loop over the four planes was compiled as a loop.
void clearPieceOfEachPlane(uint8_t* at) {
    std::memset(at, 0, ClearPieceBytes);
    std::memset(at + PlaneRowBytes, 0, ClearPieceBytes);
    std::memset(at + 2 * PlaneRowBytes, 0, ClearPieceBytes);
    std::memset(at + 3 * PlaneRowBytes, 0, ClearPieceBytes);
}

// Zeroes the box, rounded out to whole pieces; rows it spans whole are one
// stretch of lines.
void clearBox(const BufferBox& box) {
    if (box.endLine <= box.firstLine || box.endByte <= box.firstByte)
        return;
    const uint32_t first = box.firstByte / ClearPieceBytes * ClearPieceBytes;
    const uint32_t end = (box.endByte + ClearPieceBytes - 1) / ClearPieceBytes * ClearPieceBytes;
    uint8_t* line = PlanarImageBuffer + box.firstLine * BufferLineBytes;
    uint8_t* const linesEnd = PlanarImageBuffer + box.endLine * BufferLineBytes;
    if (end - first == PlaneRowBytes) {
        std::memset(line, 0, static_cast<size_t>(linesEnd - line));
        return;
    }
    for (; line < linesEnd; line += BufferLineBytes)
        for (uint32_t at = first; at < end; at += ClearPieceBytes)
            clearPieceOfEachPlane(line + at);
}

// Zeroes bytes first-end (not rounded) of each plane row of lines first-end.
void clearExactly(uint32_t firstLine, uint32_t endLine, uint32_t firstByte, uint32_t endByte) {
    if (endByte <= firstByte)
        return;
    for (uint32_t line = firstLine; line < endLine; ++line)
        for (uint32_t plane = 0; plane < 4; ++plane)
            std::memset(PlanarImageBuffer + line * BufferLineBytes + plane * PlaneRowBytes +
                            firstByte,
                        0, endByte - firstByte);
}

bool isEmpty(const BufferBox& box) {
    return box.endLine <= box.firstLine || box.endByte <= box.firstByte;
}

// Buffer lines a line of the image takes.
uint32_t bufferLinesPerLine() {
    return outputGeometry.blockMode ? 2 : 1;
}

// The bytes that the lines of the image just prepared store whole, each the
// first time the writers reach it (the bits of a byte beyond the image 0):
// its columns inside the logical width, from its first line down to the last
// logical line, as data beyond its height fill the lines below it; for an
// interlaced image, whose data end with its fourth pass, its own lines.
BufferBox bytesStoredWhole() {
    const RunWriterState& s = writerState;
    const OutputGeometry& g = outputGeometry;
    BufferBox box;
    if (s.imageWidth == 0 || s.imageLeft >= g.logicalWidth || s.imageTop >= g.logicalLines ||
        s.imageBottom < static_cast<int32_t>(s.imageTop))
        return box;
    const uint32_t lines = bufferLinesPerLine();
    const uint32_t last = std::min<uint32_t>(s.imageLeft + s.imageWidth, g.logicalWidth) - 1;
    const uint32_t endLine =
        s.interlaced ? std::min<uint32_t>(static_cast<uint32_t>(s.imageBottom) + 1, g.logicalLines)
                     : g.logicalLines;
    box.firstLine = static_cast<uint16_t>(s.imageTop * lines);
    box.endLine = static_cast<uint16_t>(endLine * lines);
    box.firstByte = static_cast<uint16_t>(rowByteOf(s.imageLeft));
    box.endByte = static_cast<uint16_t>(rowByteOf(last) + 1);
    return box;
}

// The first byte of the line under way that its pixels have not reached:
// the bytes before it are stored whole, the byte of its last pixel with them.
uint32_t firstByteNotStored(uint32_t firstByte) {
    const RunWriterState& s = writerState;
    if (s.column == s.lineStartColumn)
        return firstByte;
    const uint32_t stored =
        rowByteOf(std::min<uint32_t>(s.column, outputGeometry.logicalWidth) - 1) + 1;
    return std::max(stored, firstByte);
}

// finishImageOutput for an interlaced image: its rows come pass by pass, each
// pass top to bottom, so a row is stored whole once its pass is over or the
// pass has gone below it.
void finishInterlaced(const BufferBox& left) {
    const RunWriterState& s = writerState;
    constexpr uint32_t Passes = 4;
    if (s.interlacePass >= Passes)
        return;
    const uint32_t lines = bufferLinesPerLine();
    for (uint32_t line = left.firstLine; line < left.endLine; ++line) {
        const uint32_t row = line / lines;
        const uint32_t r = row - s.imageTop;
        const uint32_t pass = r % 8 == 0 ? 0 : r % 8 == 4 ? 1 : r % 4 == 2 ? 2 : 3;
        if (pass < s.interlacePass || (pass == s.interlacePass && row < s.currentLine))
            continue;
        const bool current = pass == s.interlacePass && row == s.currentLine;
        clearExactly(line, line + 1, current ? firstByteNotStored(left.firstByte) : left.firstByte,
                     left.endByte);
    }
}

} // namespace

// Only the writers set buffer bits, and only inside the box that
// markImageColumns and startLine widen over each image and line they set up,
// so a clear of that box leaves the whole buffer zero. A small picture after
// a small one then clears a few hundred bytes, not 150 KB nor even whole
// lines; and where the image's lines store the bytes whole, not even those:
// the same picture decoded again zeroes nothing (zeroing them first cost a
// 100 x 100 dithered picture about a tenth of its decode, the clear and the
// stores each bringing the same 64 KB of buffer lines into the cache).
void clearBeforeFirstImage() {
    RunWriterState& s = writerState;
    const BufferBox dirty = s.dirtyBox;
    s.dirtyBox = BufferBox{};
    s.pendingClear = BufferBox{};
    if (PlanarImageBuffer != s.clearedBuffer) {
        std::memset(PlanarImageBuffer, 0, PlanarImageBufferBytes);
        s.clearedBuffer = PlanarImageBuffer;
        return;
    }
    const BufferBox whole = bytesStoredWhole();
    BufferBox left;
    left.firstLine = std::max(dirty.firstLine, whole.firstLine);
    left.endLine = std::min(dirty.endLine, whole.endLine);
    left.firstByte = std::max(dirty.firstByte, whole.firstByte);
    left.endByte = std::min(dirty.endByte, whole.endByte);
    if (isEmpty(left)) {
        clearBox(dirty);
        return;
    }
    // The dirty box around what is left: the lines above and below it, and
    // beside it in its lines (rounded out into it, which is not stored yet).
    clearBox({dirty.firstLine, left.firstLine, dirty.firstByte, dirty.endByte});
    clearBox({left.endLine, dirty.endLine, dirty.firstByte, dirty.endByte});
    clearBox({left.firstLine, left.endLine, dirty.firstByte, left.firstByte});
    clearBox({left.firstLine, left.endLine, left.endByte, dirty.endByte});
    s.pendingClear = left;
}

void finishImageOutput() {
    RunWriterState& s = writerState;
    const BufferBox left = s.pendingClear;
    s.pendingClear = BufferBox{};
    if (isEmpty(left))
        return;
    if (s.interlaced) {
        finishInterlaced(left);
        return;
    }
    const OutputGeometry& g = outputGeometry;
    // Held at the last logical line once the data have gone past it: then
    // every line has been stored whole.
    if (s.currentLine >= g.logicalLines)
        return;
    // The lines above the current one are stored whole, the current one up
    // to its last pixel's byte (that byte whole), the lines below not at all.
    const uint32_t lines = bufferLinesPerLine();
    const uint32_t line = s.currentLine * lines;
    clearExactly(std::max<uint32_t>(line, left.firstLine),
                 std::min<uint32_t>(line + lines, left.endLine), firstByteNotStored(left.firstByte),
                 left.endByte);
    clearBox({static_cast<uint16_t>(std::max<uint32_t>(line + lines, left.firstLine)), left.endLine,
              left.firstByte, left.endByte});
}
