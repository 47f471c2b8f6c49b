// Run on the build machine by scripts/web.sh: reads the console font as the
// native hosts do (platform/font.cpp, through zlib) and prints its 256
// glyphs as C++ initialisers, which the web build compiles in, so that the
// page needs neither zlib nor a font file and draws the very same glyphs.
#include <cstdio>

#include "platform/font.h"

int main() {
    if (!loadConsoleFont())
        return 1;
    std::printf("// Made by host/web/font_table_maker.cpp from %s.\n", consoleFontPath().c_str());
    for (int character = 0; character < 256; ++character) {
        const uint8_t* rows = glyphRows(static_cast<uint8_t>(character));
        std::printf("{");
        for (int row = 0; row < GlyphHeight; ++row)
            std::printf("%s0x%02X", row == 0 ? "" : ",", rows[row]);
        std::printf("},\n");
    }
    return std::ferror(stdout) != 0 ? 1 : 0;
}
