// PNG files of the emulated screen, written the same way by every host.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/render.h"

// An 8-bit RGB picture and the shape of its pixels: pixelsPerUnitX :
// pixelsPerUnitY as the PNG's pHYs chunk records it (unit unknown), 1 : 1 for
// square pixels.
struct RgbPicture {
    int width = 0;
    int height = 0;
    // width x height x 3 bytes, rows top to bottom
    std::vector<uint8_t> rgb;
    uint32_t pixelsPerUnitX = 1;
    uint32_t pixelsPerUnitY = 1;
};

// The pHYs of a 640-pixel-wide screen of `lines` lines shown 4:3 as a
// monitor shows it: x / y = 640 x 3 / (lines x 4), in lowest terms (48 : 35
// for 350 lines, 6 : 5 for 400, 1 : 1 for 480).
void setScreenAspect(RgbPicture& picture, int lines);

// The frame (6-bit EGA colours) at its own size, its pixels shaped so that
// the screen shows 4:3.
RgbPicture framePicture(const DisplayFrame& frame);

// Writes the picture into an open file (which the caller closes), with no
// time stamp, so that the same screen always gives the same bytes. False,
// with a reason in error, when it cannot be written.
bool writeRgbPng(std::FILE* file, const RgbPicture& picture, std::string& error);

// The frame as a PNG at path (made or replaced), as a headless capture is.
bool writeFramePng(const std::string& path, const DisplayFrame& frame, std::string& error);
