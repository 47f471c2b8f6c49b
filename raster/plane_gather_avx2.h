// Thirty-two pixels at a time into the four planes, with AVX2, for machines
// that have it (asked once, at run time).
#pragma once

#include <cstdint>

// Whether this build holds the AVX2 code. Whether the machine runs it is
// asked by code built without it (gatherAvailable), so that nothing built
// with it runs before the answer.
bool planeGatherAvx2Built();

// Stores groups x 32 pixels (colour indexes, bits 0-3 to planes 0-3) as whole
// bytes, four in each plane row, the rows PlaneRowBytes apart, pixel 0 in bit
// 7 of the first byte. Only called when gatherAvailable(PixelGather::Avx2).
void storePlaneBytesAvx2(uint8_t* at, const uint8_t* pixels, uint32_t groups);
