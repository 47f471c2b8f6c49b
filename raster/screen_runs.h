// The screen writers that store a plane at a time: the pixels of each line
// piece gathered into its four plane rows, each row handed to the adapter
// as one run of bytes under one Map Mask setting, every byte with its own
// Bit Mask (only the pixels the piece stores), read and written back.
#pragma once

#include <cstdint>

#include "raster/image_output.h"

// How the screen writers reach video memory: each pixel through Set/Reset,
// the Bit Mask, a read and a write (the way the others are checked
// against), or a plane at a time, the pixels gathered with portable word
// arithmetic or with SSE2. The planes, latches and registers after every
// run are the same each way.
enum class ScreenStore : uint8_t { PixelAtATime, PlaneRunsPortable, PlaneRunsSse2 };

// The way prepareImageOutput takes: the fastest this build has, unless a
// test chooses another.
extern ScreenStore screenStore;
ScreenStore fastestScreenStore();
bool screenStoreAvailable(ScreenStore store);

// The plane-run writer for the image just prepared, specialised for its
// switches; store is PlaneRunsPortable or PlaneRunsSse2.
RunWriter choosePlaneRunWriter(bool skipColourZero, bool doubleLines, bool doublePixels,
                               ScreenStore store);
