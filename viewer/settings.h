// The process-wide settings record and the few values the entry flow shares
// with the selection screen, the picture sequence and the slide show.
#pragma once

#include <cstdint>

#include "gif/decoder.h"
#include "raster/presentation.h"

// DecodeFlags of the first decode after the screen went to text mode: into the
// buffer, and the graphics mode set again.
constexpr uint16_t FlagsAfterTextMode = ToBuffer | ForceMode;

struct ViewerSettings {
    // display mode chosen by the options (0-255)
    DisplayMode displayMode = 16;
    // seconds between pictures; negative: manual advance
    int16_t delaySeconds = 5;
    // low byte: DecodeFlags of the next decode of the selection screen or sequence
    uint16_t decodeFlags = FlagsAfterTextMode;
};

extern ViewerSettings settings;
// drive and directory of the most recently resolved file argument, 80 bytes
extern char directoryPrefix[80];
// entries in the FileCatalogue, 0-880
extern int16_t catalogueCount;
// columns of the compressed layout, 1-8
extern int16_t listColumns;
// result of the latest decode into the PlanarImageBuffer
extern DecodeResult lastDecodeResult;
// set only while the entry flow calls selectionStep
extern bool selectionActive;
