// A test-owned planar image buffer with a guard area behind it, and pixel
// readers for that buffer and for the emulated video memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/emulated_pc.h"
#include "platform/power_on.h"
#include "raster/image_output.h"
#include "raster/presentation.h"

constexpr size_t GuardBytes = 4096;
constexpr uint8_t GuardByte = 0xA5;

// Page-aligned, so tests may protect it page by page.
alignas(4096) inline uint8_t testImageBuffer[PlanarImageBufferBytes + GuardBytes];

// Colour number (plane bits) of buffer line b, column x.
inline int bufferColour(uint32_t line, uint32_t x) {
    int colour = 0;
    for (uint32_t p = 0; p < 4; ++p)
        if (testImageBuffer[line * 320 + p * 80 + x / 8] & (0x80 >> (x % 8)))
            colour |= 1 << p;
    return colour;
}

// Colour number of video memory line s, column x (start address ignored).
inline int screenColour(uint32_t line, uint32_t x) {
    int colour = 0;
    for (size_t p = 0; p < 4; ++p)
        if (emulatedPc.video.planes[p][line * 80 + x / 8] & (0x80 >> (x % 8)))
            colour |= 1 << p;
    return colour;
}

inline bool guardIntact() {
    for (size_t i = 0; i < GuardBytes; ++i)
        if (testImageBuffer[PlanarImageBufferBytes + i] != GuardByte)
            return false;
    return true;
}

class RasterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        powerOnPc();
        PlanarImageBuffer = testImageBuffer;
        std::memset(testImageBuffer, 0, PlanarImageBufferBytes);
        std::memset(testImageBuffer + PlanarImageBufferBytes, GuardByte, GuardBytes);
        outputGeometry = OutputGeometry{};
        setRasterDisplayMode(16);
    }
    // Hands the pixels to the current writer in runs of at most runLength.
    static void writePixels(const std::vector<uint8_t>& pixels, size_t runLength = 4096) {
        for (size_t at = 0; at < pixels.size(); at += runLength) {
            const size_t n = std::min(runLength, pixels.size() - at);
            currentRunWriter(pixels.data() + at, static_cast<uint16_t>(n));
        }
    }
};
