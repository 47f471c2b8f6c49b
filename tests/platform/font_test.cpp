// Console fonts: glyphs found through the font's Unicode table, bad files
// refused with one line naming them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <zlib.h>

#include "platform/font.h"
#include "platform/power_on.h"
#include "platform/render.h"
#include "platform/system_services.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

// A PSF1 font of 256 glyphs whose glyph n is 16 rows of the byte n, with a
// Unicode table that puts 'A' (U+0041) on glyph 7 and U+2591 (CP437 B0h) on
// glyph 0xB1; every other glyph names nothing.
std::vector<uint8_t> describedPsf1() {
    std::vector<uint8_t> bytes = {0x36, 0x04, 0x02, 16};
    for (int glyph = 0; glyph < 256; ++glyph) {
        bytes.insert(bytes.end(), 16, static_cast<uint8_t>(glyph));
    }
    for (int glyph = 0; glyph < 256; ++glyph) {
        if (glyph == 7) {
            bytes.insert(bytes.end(), {0x41, 0x00});
        }
        if (glyph == 0xB1) {
            bytes.insert(bytes.end(), {0x91, 0x25});
        }
        bytes.insert(bytes.end(), {0xFF, 0xFF});
    }
    return bytes;
}

void writeGzip(const fs::path& file, const std::vector<uint8_t>& bytes) {
    gzFile out = gzopen(file.c_str(), "wb");
    gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(out);
}

TEST(ConsoleFont, BadFilesAreRefusedThenAGoodOneIsMappedByItsUnicodeTable) {
    fs::path dir = makeScratchDirectory("font");
    std::vector<uint8_t> good = describedPsf1();
    std::vector<uint8_t> tooTall = good;
    tooTall[3] = 14;
    std::vector<uint8_t> cut(good.begin(), good.begin() + 1000);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"missing.psf.gz", {}, "cannot open"},
        {"text.psf.gz", {'h', 'e', 'l', 'l', 'o'}, "not a PSF"},
        {"tall.psf.gz", tooTall, "16 lines"},
        {"cut.psf.gz", cut, "cut short"},
    };
    for (const Case& c : cases) {
        fs::path file = dir / c.name;
        if (!c.bytes.empty()) {
            writeGzip(file, c.bytes);
        }
        setenv("VISTREL_FONT", file.c_str(), 1);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(loadConsoleFont()) << c.name;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(file.string()), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }

    writeGzip(dir / "good.psf.gz", good);
    setenv("VISTREL_FONT", (dir / "good.psf.gz").c_str(), 1);
    ASSERT_TRUE(loadConsoleFont());
    EXPECT_EQ(glyphRows('A')[0], 7);
    EXPECT_EQ(glyphRows(0xB0)[15], 0xB1);
    EXPECT_EQ(glyphRows('B')[0], 0) << "a character the font does not name shows blank";

    // Text on screen goes through those glyphs and the palette.
    powerOnPc();
    setVideoMode(TextMode);
    setCursor(0, HiddenCursorRow);
    putTextAt("A", 0x1E, 0, 0); // yellow (palette 14 = 62) on blue (1)
    static DisplayFrame frame;
    renderDisplay(frame, true);
    EXPECT_EQ(frame.height, 400);
    // Glyph 7 is 00000111 on every row: five background pixels, three foreground.
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(frame.pixels[static_cast<size_t>(640 * 3 + x)], x < 5 ? 1 : 62) << "x " << x;
    }
    EXPECT_EQ(frame.pixels[8], 0);
    unsetenv("VISTREL_FONT");
    fs::remove_all(dir);
}

} // namespace
