// The GIF block parser and decode driver: the one entry into the decoder.
#pragma once

#include <cstdint>

#include "platform/system_services.h"
#include "shell/settings.h"

struct ScreenDescriptor {
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;
    // packed byte: bit 7 global table, 6-4 colour resolution, 2-0 table size
    uint8_t screenFlags = 0;
    uint8_t backgroundIndex = 0;
    uint8_t aspectRatio = 0;
};

struct ImageDescriptor {
    uint16_t imageLeft = 0;
    uint16_t imageTop = 0;
    uint16_t imageWidth = 0;
    uint16_t imageHeight = 0;
    // packed byte: bit 7 local table, 6 interlaced, 2-0 table size
    uint8_t imageFlags = 0;
};

extern ScreenDescriptor screenDescriptor;
extern ImageDescriptor imageDescriptor;
extern uint8_t GlobalColourTable[768];
extern uint8_t LocalColourTable[768];
extern bool pictureStarted;
// the DecodeFlags byte of the decode in progress
extern uint8_t currentDecodeFlags;

DecodeResult decodePicture(DosHandle handle, uint8_t flags);
