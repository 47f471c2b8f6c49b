// The state of the image being stored and its line stepping: where each line
// of the image starts in video memory and in the buffer, interlaced or not,
// for every writer of either road.
#pragma once

#include <cstdint>

#include "raster/image_output.h"

// A box of PlanarImageBuffer bytes: buffer lines firstLine to endLine - 1,
// and in each of their plane rows bytes firstByte to endByte - 1. Empty as
// initialised; widened by taking the least first and the greatest end.
struct BufferBox {
    // 0-480
    uint16_t firstLine = BufferLines;
    uint16_t endLine = 0;
    // 0-80
    uint16_t firstByte = static_cast<uint16_t>(PlaneRowBytes);
    uint16_t endByte = 0;
};

// How the next line of the image under way starts from the line before it,
// while its lines are stored (within an interlace pass): planned once an
// image and pass (the line's start addresses kept by startLine) for the
// buffer writers' step (advanceBufferLine), which then need not go through
// the geometry again at every line.
struct LineStep {
    // the step is taken to lines above this one (the logical lines, or for an
    // interlaced image the last of its own); 0: never
    uint32_t endLine = 0;
    // image lines a step goes down: 1, or the interlace pass's step
    uint32_t lines = 1;
    // buffer lines an image line takes, 1 or 2
    uint32_t bufferLines = 1;
    // bytes from a line's start to the next line's, in the buffer and on the screen
    uint32_t bufferBytes = 0;
    uint16_t screenBytes = 0;
    // pixelMask at a line's start
    uint8_t mask = 0x80;
};

struct RunWriterState {
    // copies of the image descriptor, 0-65535
    uint16_t imageLeft = 0;
    uint16_t imageTop = 0;
    uint16_t imageWidth = 0;
    // imageTop + imageHeight - 1, widened so a descriptor near 65535 cannot wrap;
    // imageTop - 1 for an image of no lines
    int32_t imageBottom = -1;
    // the GIF interlace order is followed
    bool interlaced = false;
    // 0-3, and 4 once the last pass has ended (every later pixel is dropped)
    uint16_t interlacePass = 0;
    // logical line being filled, held at logicalLines once past the frame
    uint32_t currentLine = 0;
    // column of the line's first pixel: imageLeft, or DroppedLineColumn
    uint32_t lineStartColumn = 0;
    // column of the next pixel; wide, so no run can wrap it back into the frame
    uint32_t column = 0;
    // pixels still to come in the current line, 1-imageWidth
    uint16_t pixelsLeft = 0;
    // bit(s) of the next pixel in its byte: one bit, two for doubled screen pixels
    uint8_t pixelMask = 0x80;
    // offset of the next pixel's byte in the video window, 0-38399
    uint16_t screenAddress = 0;
    // offset in PlanarImageBuffer of the next pixel's plane-0 byte, 0-153599
    uint32_t bufferAddress = 0;
    // colour last loaded into Set/Reset, 0-15; NoSetResetColour before the first
    uint8_t setResetColour = 0xFF;
    // the bytes the writers may have set since the buffer was last cleared:
    // nothing outside can have been set, so the next clear stops there
    BufferBox dirtyBox;
    // the buffer that clear was of; null before the first, so it clears in full
    uint8_t* clearedBuffer = nullptr;
    // where the line in currentLine starts, in the buffer and on the screen,
    // when it is stored
    uint32_t lineBufferAddress = 0;
    uint16_t lineScreenAddress = 0;
    LineStep step;
    // Bytes an earlier picture may have set that the clear before the image
    // under way left to its lines, which store them whole: what of them its
    // data did not reach finishImageOutput zeroes. Empty otherwise.
    BufferBox pendingClear;
};

// Column given to a dropped line: beyond any logical width.
constexpr uint32_t DroppedLineColumn = 9999;
// setResetColour before the first stored pixel of an image.
constexpr uint8_t NoSetResetColour = 0xFF;

extern RunWriterState writerState;

// The byte of a plane row that holds column x: four pixels a byte when
// doubled, else eight.
uint32_t rowByteOf(uint32_t x);
// Sets up the address and mask of the line in writerState.currentLine, or
// drops it; column and pixelsLeft start afresh.
void startLine();
// Widens writerState.dirtyBox over the bytes of a plane row that the image
// just prepared can set, whatever its line; startLine widens it over the
// lines.
void markImageColumns();
// Moves to the next line of the image (interlaced or not) and sets it up.
void advanceLine();
// Sets writerState.step for the image just prepared, or the interlace pass
// just begun.
void planLineSteps();

// advanceLine for the buffer writers and the screen's plane runs: the next
// line of the image (of the same interlace pass) stepped from the line
// before (what startLine would make of it, the screen address too) while
// lines are stored; any other through advanceLine. (A tenth of a small
// picture's decode went to the line steps, most of it in looking at the
// geometry.)
inline void advanceBufferLine() {
    RunWriterState& s = writerState;
    const LineStep& step = s.step;
    if (s.currentLine + step.lines >= step.endLine) {
        advanceLine();
        return;
    }
    s.currentLine += step.lines;
    s.lineStartColumn = s.imageLeft;
    s.pixelsLeft = s.imageWidth;
    s.lineBufferAddress += step.bufferBytes;
    s.lineScreenAddress = static_cast<uint16_t>(s.lineScreenAddress + step.screenBytes);
    s.bufferAddress = s.lineBufferAddress;
    s.screenAddress = s.lineScreenAddress;
    // Lines only go down here: the box's first line stays.
    const uint32_t lineEnd = (s.currentLine + 1) * step.bufferLines;
    if (lineEnd > s.dirtyBox.endLine)
        s.dirtyBox.endLine = static_cast<uint16_t>(lineEnd);
    s.pixelMask = step.mask;
    s.column = s.lineStartColumn;
}
