// Display modes, the VEGA 480-line mode and the presentation of a buffered picture.
#pragma once

#include <array>
#include <cstdint>

// BIOS graphics mode the options chose: 16, 18, 37, 38, 115 or an option-m
// number; 255 the VEGA 480-line mode; 0 no double size, 350-line mode only.
using DisplayMode = uint8_t;
constexpr DisplayMode VegaMode480 = 255;
constexpr DisplayMode NoExpansion = 0;

// BIOS mode 16: 640 x 350 in sixteen colours, the mode every EGA has
constexpr DisplayMode EgaMode = 16;
// The 640 x 480 sixteen-colour modes of the VGA and of three other cards.
constexpr DisplayMode VgaMode18 = 18;
constexpr DisplayMode TsengMode37 = 37;
constexpr DisplayMode AheadMode38 = 38;
constexpr DisplayMode GenoaMode115 = 115;

// the raster output's own copy of the display mode, handed over at start-up
extern DisplayMode rasterDisplayMode;
// lines a tall picture can be scrolled; 0 when it fits
extern uint16_t scrollLimit;

// the video parameter table, in the standard EGA layout, handed to the VEGA
// ROM entry that sets its 640 x 480 mode
extern const std::array<uint8_t, 64> VegaModeTable;

void setRasterDisplayMode(DisplayMode mode);
void showBufferedPicture();
void setModeIfChanged();
void computeScrollLimit();
// A VEGA adapter with its 480-line mode is present.
bool detectVega();
void vegaMode480();
void enableVideoOutput();
