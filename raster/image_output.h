// The planar image buffer, the per-image geometry and the pixel-run writers.
#pragma once

#include <cstdint>

// Bits of the DecodeFlags byte, which the decoder hands on to
// prepareImageOutput as it stands.
constexpr uint8_t ToBuffer = 0x80;   // into the PlanarImageBuffer, the screen untouched
constexpr uint8_t ForceMode = 0x40;  // the adapter's mode is unknown: set it again
constexpr uint8_t LaterImage = 0x01; // set by the decoder after the file's first image

constexpr uint32_t PlanarImageBufferBytes = 153600; // 480 lines of 4 x 80 bytes
constexpr uint16_t BufferLines = 480;
constexpr int BufferLineBytes = 320;
// one plane's row of a buffer line
constexpr uint32_t PlaneRowBytes = 80;
static_assert(PlanarImageBufferBytes == uint32_t{BufferLines} * BufferLineBytes);
static_assert(BufferLineBytes == 4 * PlaneRowBytes);

// 480 buffer lines of four 80-byte plane rows; null until reserved
extern uint8_t* PlanarImageBuffer;

// Stores count pixels, pixels[0] first (display order): the top of the
// PixelStack down.
using RunWriter = void (*)(const uint8_t* pixels, uint16_t count);
extern RunWriter currentRunWriter;

struct OutputGeometry {
    // 320 or 640: pixels per logical line
    uint16_t logicalWidth = 640;
    // 175, 240, 350 or 480
    uint16_t logicalLines = 350;
    bool doubleLines = false;
    bool doublePixels = false;
    // stored in the buffer as 2 x 2 dithered blocks
    bool blockMode = false;
    // BIOS mode for the picture, 255 the VEGA 480-line mode
    uint8_t videoMode = 16;
    // screen lines the picture occupies, at most 480
    uint16_t screenLinesUsed = 0;
    // the mode the adapter was last put into by the raster output; 2 at start
    uint8_t currentVideoMode = 2;
};
extern OutputGeometry outputGeometry;

// A screen this small is shown with every pixel doubled across (in the
// buffer, as a dithered 2 x 2 block): at most 320 x 240, unless the display
// mode expands nothing.
bool doublesPixels(uint16_t screenWidth, uint16_t screenHeight);

bool reserveImageBuffer();
void prepareImageOutput(uint16_t screenWidth, uint16_t screenHeight, uint16_t imageLeft,
                        uint16_t imageWidth, uint16_t imageTop, uint16_t imageHeight,
                        bool interlaced, uint8_t flags);
// After an image's data, whether they ended well or not: the buffer's clear
// before a first image is finished (see clearBeforeFirstImage). Nothing for
// an image drawn on the screen. prepareImageOutput calls it first, for an
// image whose end was not told.
void finishImageOutput();
// Before each image drawn on the screen: Set/Reset enabled for every plane,
// every plane written.
void enableSetReset();
