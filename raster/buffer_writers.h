// The pixel-run writers into the planar image buffer.
#pragma once

#include <cstdint>

#include "raster/image_output.h"

// How the buffer writers gather pixels into the planes: portable word
// arithmetic, SSE2 (every x86-64) sixteen at a time, besides that AVX2
// thirty-two pixels a bit at a time, or AVX-512 with GFNI sixty-four pixels a
// bit or thirty-two 2 x 2 blocks at a time, where the machine has them. The
// pictures are the same every way; tests run each the machine has.
enum class PixelGather : uint8_t { Portable, Sse2, Avx2, Avx512 };

// The fastest way this machine has, asked once.
PixelGather fastestGather();
// Whether this machine and build can gather this way.
bool gatherAvailable(PixelGather gather);

// The buffer writer for the image just prepared: 2 x 2 dithered blocks or one
// pixel a bit, bits set into a cleared buffer or replacing what a later image
// covers. For blocks, the PixelPatternTable must already hold the image's
// patterns.
RunWriter chooseBufferWriter(bool blockMode, bool laterImage, PixelGather gather = fastestGather());
