// The process-wide settings record and the few values the entry flow shares
// with the selection screen, the picture sequence and the slide show.
#pragma once

#include <cstdint>

// BIOS graphics mode the options chose: 16, 18, 37, 38, 115 or an option-m
// number; 255 the VEGA 480-line mode; 0 no double size, 350-line mode only.
using DisplayMode = uint8_t;
constexpr DisplayMode VegaMode480 = 255;
constexpr DisplayMode NoExpansion = 0;

// Bits of the DecodeFlags byte.
constexpr uint8_t ToBuffer = 0x80;   // into the PlanarImageBuffer, screen untouched
constexpr uint8_t ForceMode = 0x40;  // forget the remembered video mode
constexpr uint8_t LaterImage = 0x01; // set by the decoder after the first image
// DecodeFlags of the first decode after the screen went to text mode: into the
// buffer, and the graphics mode set again.
constexpr uint16_t FlagsAfterTextMode = ToBuffer | ForceMode;

// null for success, else a fixed message text; a leading '+' means nothing of
// the picture was drawn yet.
using DecodeResult = const char*;

enum StepResult : int16_t { ShowSelection = 0, Continue = 1, PictureShown = 2 };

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
// 1 only while the entry flow calls selectionStep
extern int16_t selectionActive;
