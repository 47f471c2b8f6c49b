// The screen a picture drawn straight onto the display should leave, worked
// out from giflib's decode of the file and the display rules alone: the
// independent oracle of the whole-program captures.
#pragma once

#include <cstdint>
#include <vector>

#include "support/gif_fixtures.h"

enum class OracleAdapter { Vga, Ega, Vega };

struct ExpectedScreen {
    // 640
    int width = 640;
    // visible lines of the mode: 350 or 480
    int height = 0;
    // BIOS mode the picture is shown in (255 for the VEGA 480-line mode)
    int videoMode = 0;
    // lines the picture can be scrolled down by, 0 when it fits
    int scrollLimit = 0;
    // width x height x 3 bytes, RGB
    std::vector<uint8_t> rgb;
    uint32_t pixel(int x, int y) const; // 0xRRGGBB
};

// The screen after the single picture of the command line was drawn with the
// given display mode (0-255) on the adapter, showing from screen line
// firstLine (a scroll position, 0 unscrolled).
ExpectedScreen expectedScreen(const GiflibPicture& picture, int displayMode, OracleAdapter adapter,
                              int firstLine = 0);
