// What the monitor shows: the text cells through the font, or the planes from
// the start address on, each pixel as the 6-bit EGA colour of its palette
// register. The hosts show and capture it.
#pragma once

#include <array>
#include <cstdint>

// The displayed picture as 6-bit EGA colour per pixel (text rendered with the
// font), start address and palette applied. width x height is 640 x 400 for
// text, 640 x 350 or 640 x 480. cursorVisible draws the text cursor.
struct DisplayFrame {
    int width = 640;
    int height = 400;
    std::array<uint8_t, 640 * 480> pixels = {};
};
void renderDisplay(DisplayFrame& frame, bool cursorVisible);

// RGB of a 6-bit EGA colour (levels 0, 85, 170, 255).
uint32_t egaToRgb(uint8_t ega);
