// Pixels into the planes sixty-four at a time and into 2 x 2 dithered blocks
// thirty-two at a time, with AVX-512 byte permutes and GFNI bit-matrix
// products, for machines that have them (asked once, at run time).
#pragma once

#include <cstdint>

// Whether this build holds the AVX-512 (VBMI, BW, VL) and GFNI code. Whether
// the machine runs it is asked by code built without them (gatherAvailable),
// so that nothing built with them runs before the answer.
bool gatherAvx512Built();

// Each pattern's two halves apart: the left pixel's byte (bit k for row k) of
// every value, then the right pixel's. Filled by spreadPatternsAvx512.
struct BlockPatternHalves {
    alignas(64) uint8_t left[256];
    alignas(64) uint8_t right[256];
};
extern BlockPatternHalves blockPatternHalves;

// From the 256 patterns (as the PixelPatternTable holds them), those of
// values first to end - 1 (multiples of 32): their blockPatternHalves, and
// each value's block rows (byte k row k's pair, the left pixel in bit 7, the
// right in bit 6). Only called when gatherAvailable(PixelGather::Avx512).
void spreadPatternsAvx512(const uint16_t* patterns, uint64_t* blockRows, uint32_t first,
                          uint32_t end);

// Stores count pixels (pattern indexes) of one line as 2 x 2 blocks from the
// leftmost pixel of the byte at at on, in each of the eight rows (the four
// planes of the upper buffer line, then those of the lower one,
// PlaneRowBytes apart), a pixel's left half in the higher bit. Every byte is
// stored outright: a last byte the pixels fill only in part is stored with
// its other bits 0, which is right only where they are 0 already. Only
// called when gatherAvailable(PixelGather::Avx512).
void storeBlockBytesAvx512(uint8_t* at, const uint8_t* pixels, uint32_t count);
// The same for lines runs of count pixels each, a run pixelStep pixels after
// the one before it and lineBytes further on in the buffer (the whole lines
// of a first image that start at a byte's leftmost pixel).
void storeBlockLinesAvx512(uint8_t* at, uint32_t lineBytes, const uint8_t* pixels,
                           uint32_t pixelStep, uint32_t count, uint32_t lines);

// Stores count pixels (pattern indexes) of one line as 2 x 2 blocks from
// slot (0 = leftmost of four) of the byte at at on, as storeBlockBytesAvx512
// does, but replacing only the bits of the blocks they cover in each row: a
// later image over what the images before it left. slot + count is 1-64.
// Only called when gatherAvailable(PixelGather::Avx512).
void replaceBlockBytesAvx512(uint8_t* at, const uint8_t* pixels, uint32_t count, uint32_t slot);
// The same for lines runs of count pixels each, a run pixelStep pixels after
// the one before it and lineBytes further on in the buffer (the whole lines
// of an image, each from the same slot).
void replaceBlockLinesAvx512(uint8_t* at, uint32_t lineBytes, const uint8_t* pixels,
                             uint32_t pixelStep, uint32_t count, uint32_t slot, uint32_t lines);

// Stores count pixels (colour indexes, bits 0-3 to planes 0-3) of one line
// from the leftmost pixel of the byte at at on, in each of the four plane
// rows (PlaneRowBytes apart), pixel 0 in bit 7. Every byte is stored
// outright, a last one the pixels fill only in part with its other bits 0,
// as for the blocks. Only called when gatherAvailable(PixelGather::Avx512).
void storePlaneBytesAvx512(uint8_t* at, const uint8_t* pixels, uint32_t count);

// The same for count pixels each doubled across (two bits of a byte each,
// four pixels a byte), as the screen shows a picture of at most 320 pixels
// across, but each row in whole eight-byte words: the last word's bytes
// beyond the run are stored 0, so the rows need room up to the next eight
// bytes. Unless pixelMasks is null, each byte's bits of the pixels whose
// colour is not 0 go there too, in words as well. Only called when
// gatherAvailable(PixelGather::Avx512).
void storeDoubledPlaneBytesAvx512(uint8_t* at, const uint8_t* pixels, uint32_t count,
                                  uint8_t* pixelMasks);
