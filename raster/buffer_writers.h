// The pixel-run writers into the planar image buffer.
#pragma once

#include <cstdint>

#include "raster/image_output.h"

// How the buffer writers gather sixteen pixels into the planes: SSE2 where
// the machine has it (every x86-64), else portable word arithmetic. The
// pictures are the same either way; tests run both.
enum class PixelGather : uint8_t { Portable, Sse2 };
#if defined(__SSE2__)
constexpr PixelGather FastestGather = PixelGather::Sse2;
#else
constexpr PixelGather FastestGather = PixelGather::Portable;
#endif

// The buffer writer for the image just prepared: 2 x 2 dithered blocks or one
// pixel a bit, bits set into a cleared buffer or replacing what a later image
// covers. For blocks, the PixelPatternTable must already hold the image's
// patterns.
RunWriter chooseBufferWriter(bool blockMode, bool laterImage, PixelGather gather = FastestGather);
