// The screen writers that store a plane at a time: the pixels of each line
// piece gathered into its four plane rows, each row handed to the adapter
// as one run of bytes under one Map Mask setting, every byte with its own
// Bit Mask (only the pixels the piece stores), read and written back.
#pragma once

#include <cstdint>

#include "raster/buffer_writers.h"
#include "raster/image_output.h"

// How the screen writers reach video memory: each pixel through Set/Reset,
// the Bit Mask, a read and a write (the way the others are checked
// against), or a plane at a time, the pixels gathered as the buffer writers
// gather them. The planes, latches and registers after every run are the
// same each way.
enum class ScreenStore : uint8_t { PixelAtATime, PlaneRuns };

// The way prepareImageOutput takes, and the plane runs' gather: plane runs
// with the fastest gather of this machine, unless a test chooses another.
extern ScreenStore screenStore;
extern PixelGather screenGather;

// The plane-run writer for the image just prepared, specialised for its
// switches; a gather this machine lacks is taken as the portable one.
RunWriter choosePlaneRunWriter(bool skipColourZero, bool doubleLines, bool doublePixels,
                               PixelGather gather);
