// Display modes, the VEGA 480-line mode and the presentation of a buffered picture.
#pragma once

#include <array>
#include <cstdint>

#include "shell/settings.h"

// BIOS mode 16: 640 x 350 in sixteen colours, the mode every EGA has
constexpr uint8_t EgaMode = 16;

// the raster output's own copy of the display mode, handed over at start-up
extern DisplayMode rasterDisplayMode;
// lines a tall picture can be scrolled; 0 when it fits
extern uint16_t scrollLimit;

// the video parameter table, in the standard EGA layout, handed to the VEGA
// ROM entry that sets its 640 x 480 mode
extern const std::array<uint8_t, 64> VegaModeTable;

// One register of an indexed block: its index to indexPort, the value to
// the data port just above it.
void writeIndexed(uint16_t indexPort, uint8_t index, uint8_t value);
void setRasterDisplayMode(DisplayMode mode);
void showBufferedPicture();
void setModeIfChanged();
void computeScrollLimit();
int detectVega();
void vegaMode480();
void enableVideoOutput();
void initPatternTable();
