// The VGA 8 x 16 text font in code page 437, read from a Linux console font
// (PSF1 or PSF2, gzip-compressed or not).
#pragma once

#include <cstdint>
#include <string>

constexpr int GlyphHeight = 16;

// The font file used: VISTREL_FONT, else Debian console-data's default8x16.
std::string consoleFontPath();
// Loads the font once; false (after one line on standard error naming the
// file) when the file is missing or not an 8 x 16 console font.
bool loadConsoleFont();
// The 16 rows of a character's glyph, bit 7 leftmost; blank until loaded.
const uint8_t* glyphRows(uint8_t character);
