// Runs of CPU accesses to video memory as one call: what a loop of port
// writes, reads and writes through write mode 0 does, done by the emulation
// a plane row at a time where the adapter's registers allow it.
#pragma once

#include <cstdint>

// For each of count bytes at consecutive offsets from offset on (wrapping in
// the 64 KiB window): bitMasks[i] to the Graphics Controller's data port
// (the Bit Mask when its index selects it), a read that loads the latches,
// then a write of bytes[i]. The planes, latches, registers and activity
// after are those of that loop of outByte, readVideoByte and writeVideoByte.
void rewriteVideoRun(uint16_t offset, const uint8_t* bytes, const uint8_t* bitMasks,
                     uint16_t count);

// Each plane in turn, 0 to 3: the Map Mask set to that plane alone (index
// to the Sequencer's index port, the plane bit to its data port), then
// rewriteVideoRun of that plane's row of bytes (rows + plane x rowStride)
// under the same bitMasks. The same planes, latches, registers and activity
// after as those port writes and runs one after another.
void rewritePlaneRows(uint16_t offset, const uint8_t* rows, uint32_t rowStride,
                      const uint8_t* bitMasks, uint16_t count);

// One run of a block of plane rows: where its first line starts in the
// window, and its bytes.
struct PlaneRowRun {
    // 0-65535
    uint16_t offset = 0;
    uint16_t count = 0;
};

// Runs of plane rows at a fixed stride of screen lines, each with its own
// area of rows and masks.
struct PlaneRowBlock {
    const PlaneRowRun* runs = nullptr;
    uint32_t runCount = 0;
    uint32_t lines = 0;
    uint16_t lineStride = 0;
    const uint8_t* areas = nullptr;
    uint32_t areaStride = 0;
    uint32_t rowStride = 0;
    uint32_t maskOffset = 0;
};

// For each run k in turn, and on each of lines screen lines l in turn:
// rewritePlaneRows(runs[k].offset + l x lineStride, area, rowStride,
// area + maskOffset, runs[k].count), area being areas + k x areaStride. The
// same planes, latches, registers and activity after as those calls one
// after another.
void rewritePlaneRowBlock(const PlaneRowBlock& block);

// One pixel as a writer that draws through Set/Reset stores it.
struct SetResetPixel {
    // Enable Set/Reset and the Map Mask first put on every plane (index and
    // data to each one's ports) and the Bit Mask selected again, as a writer
    // does after runs of plane rows
    bool setUp = false;
    // Set/Reset then loaded with colour (its index, the colour, the Bit
    // Mask's index again)
    bool loadColour = false;
    // 0-15
    uint8_t colour = 0;
    // the pixel's bits in its byte, to the Graphics Controller's data port
    uint8_t bitMask = 0;
    // its byte on the first line (0-65535)
    uint16_t offset = 0;
};

// Those port writes, then on each of lines screen lines lineStride apart
// from pixel.offset on (wrapping in the window) a read that loads the
// latches and a write of FFh. The same planes, latches, registers and
// activity after as those outByte, readVideoByte and writeVideoByte calls.
void storeSetResetPixel(const SetResetPixel& pixel, uint32_t lines, uint16_t lineStride);

// A writer's plane rows between pixels through Set/Reset, as one call: when
// turnSetResetOff, Enable Set/Reset on no plane (index and data to the
// Graphics Controller's ports) and the Bit Mask selected (its index to the
// index port); then rewritePlaneRowBlock of block; then
// storeSetResetPixel(pixel, block.lines, block.lineStride) with
// pixel.setUp. The same planes, latches, registers and activity after as
// those calls one after another; the end state of the block, which the
// pixel's registers and read replace, is never worked out.
void rewritePlaneRowBlockThenPixel(const PlaneRowBlock& block, bool turnSetResetOff,
                                   const SetResetPixel& pixel);
