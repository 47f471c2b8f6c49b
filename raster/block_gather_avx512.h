// Thirty-two pixels at a time into 2 x 2 dithered blocks, with AVX-512 byte
// permutes and GFNI bit-matrix products, for machines that have them (asked
// once, at run time).
#pragma once

#include <cstdint>

// Whether this machine runs the AVX-512 (VBMI, BW, VL) and GFNI code and this
// build holds it.
bool blockGatherAvx512Available();

// Each pattern's two halves apart: the left pixel's byte (bit k for row k) of
// every value, then the right pixel's. Filled from the PixelPatternTable with
// the block rows.
struct BlockPatternHalves {
    alignas(64) uint8_t left[256];
    alignas(64) uint8_t right[256];
};
extern BlockPatternHalves blockPatternHalves;

// Stores count pixels (pattern indexes) of one line as 2 x 2 blocks from the
// leftmost pixel of the byte at at on, in each of the eight rows (the four
// planes of the upper buffer line, then those of the lower one,
// PlaneRowBytes apart), a pixel's left half in the higher bit. Every byte is
// stored outright: a last byte the pixels fill only in part is stored with
// its other bits 0, which is right only where they are 0 already. Only
// called when blockGatherAvx512Available().
void storeBlockBytesAvx512(uint8_t* at, const uint8_t* pixels, uint32_t count);
