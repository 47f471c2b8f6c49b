// The web build's font: the same 8 x 16 glyphs the native hosts read from the
// console font, converted when the site is built (font_table_maker.cpp) and
// compiled in. It takes the place of platform/font.cpp, whose gzip reading
// would need zlib in the page, and keeps its interface.
#include <array>

#include "platform/font.h"

namespace {

constexpr std::array<std::array<uint8_t, GlyphHeight>, 256> Glyphs = {{
#include "font_glyphs.inc"
}};

} // namespace

std::string consoleFontPath() {
    return "(built in)";
}

bool loadConsoleFont() {
    return true;
}

const uint8_t* glyphRows(uint8_t character) {
    return Glyphs[character].data();
}
