// Console font reading. Linux console fonts hold their glyphs in their own
// order, with a table of the Unicode code points each glyph shows; each
// CP437 character takes the glyph whose table names its code point.
#include "platform/font.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace {

constexpr char DefaultFontPath[] = "/usr/share/consolefonts/default8x16.psf.gz";
constexpr size_t LargestFontBytes = 1 << 20;
constexpr uint8_t Psf1Magic0 = 0x36;
constexpr uint8_t Psf1Magic1 = 0x04;
constexpr uint8_t Psf1Has512Glyphs = 0x01;
constexpr uint8_t Psf1HasUnicodeTable = 0x02;
constexpr uint16_t Psf1Separator = 0xFFFF;
constexpr uint16_t Psf1SequenceStart = 0xFFFE;
constexpr uint32_t Psf2Magic = 0x864AB572;
constexpr uint32_t Psf2HasUnicodeTable = 0x01;
constexpr uint8_t Psf2Separator = 0xFF;
constexpr uint8_t Psf2SequenceStart = 0xFE;

struct ConsoleFont {
    // a font file has been read
    bool loaded = false;
    // glyph rows for each CP437 character
    std::array<std::array<uint8_t, GlyphHeight>, 256> glyphs = {};
};
ConsoleFont font;

struct ParsedFont {
    // the first glyph's 16 rows inside the file's bytes
    const uint8_t* glyphData = nullptr;
    // glyphs in the file, 256 or 512 for PSF1, up to 65,536 for PSF2
    uint32_t glyphCount = 0;
    // code points named by each glyph (empty table: glyph n is CP437 n)
    std::vector<std::vector<uint32_t>> codePoints;
};

uint32_t littleWord(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

bool readWhole(const std::string& path, std::vector<uint8_t>& bytes, const char*& problem) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        problem = "cannot open it";
        return false;
    }
    bytes.resize(LargestFontBytes);
    int got = gzread(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(file);
    if (got < 0) {
        problem = "cannot read it";
        return false;
    }
    bytes.resize(static_cast<size_t>(got));
    return true;
}

bool parsePsf1(const std::vector<uint8_t>& bytes, ParsedFont& parsed, const char*& problem) {
    uint8_t mode = bytes[2];
    if (bytes[3] != GlyphHeight) {
        problem = "its glyphs are not 16 lines high";
        return false;
    }
    parsed.glyphCount = (mode & Psf1Has512Glyphs) != 0 ? 512 : 256;
    size_t tableStart = 4 + static_cast<size_t>(parsed.glyphCount) * GlyphHeight;
    if (bytes.size() < tableStart) {
        problem = "it is cut short";
        return false;
    }
    parsed.glyphData = bytes.data() + 4;
    if ((mode & Psf1HasUnicodeTable) == 0) {
        return true;
    }
    parsed.codePoints.resize(parsed.glyphCount);
    size_t at = tableStart;
    for (uint32_t glyph = 0; glyph < parsed.glyphCount && at + 1 < bytes.size(); ++glyph) {
        bool inSequence = false;
        for (; at + 1 < bytes.size(); at += 2) {
            uint16_t code = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
            if (code == Psf1Separator) {
                at += 2;
                break;
            }
            if (code == Psf1SequenceStart) {
                inSequence = true;
            } else if (!inSequence) {
                parsed.codePoints[glyph].push_back(code);
            }
        }
    }
    return true;
}

bool parsePsf2(const std::vector<uint8_t>& bytes, ParsedFont& parsed, const char*& problem) {
    if (bytes.size() < 32) {
        problem = "it is cut short";
        return false;
    }
    uint32_t headerSize = littleWord(bytes, 8);
    uint32_t flags = littleWord(bytes, 12);
    parsed.glyphCount = littleWord(bytes, 16);
    uint32_t glyphBytes = littleWord(bytes, 20);
    uint32_t height = littleWord(bytes, 24);
    uint32_t width = littleWord(bytes, 28);
    if (height != GlyphHeight || width != 8 || glyphBytes != GlyphHeight) {
        problem = "its glyphs are not 8 x 16";
        return false;
    }
    if (parsed.glyphCount > 65536 ||
        bytes.size() < static_cast<size_t>(headerSize) +
                           static_cast<size_t>(parsed.glyphCount) * GlyphHeight) {
        problem = "it is cut short";
        return false;
    }
    parsed.glyphData = bytes.data() + headerSize;
    if ((flags & Psf2HasUnicodeTable) == 0) {
        return true;
    }
    parsed.codePoints.resize(parsed.glyphCount);
    size_t at = headerSize + static_cast<size_t>(parsed.glyphCount) * GlyphHeight;
    for (uint32_t glyph = 0; glyph < parsed.glyphCount && at < bytes.size(); ++glyph) {
        bool inSequence = false;
        while (at < bytes.size()) {
            if (bytes[at] == Psf2Separator) {
                ++at;
                break;
            }
            if (bytes[at] == Psf2SequenceStart) {
                inSequence = true;
                ++at;
                continue;
            }
            uint32_t code = nextUtf8(bytes.data(), bytes.size(), at);
            if (!inSequence) {
                parsed.codePoints[glyph].push_back(code);
            }
        }
    }
    return true;
}

void takeGlyphs(const ParsedFont& parsed) {
    for (int character = 0; character < 256; ++character) {
        auto& rows = font.glyphs[static_cast<size_t>(character)];
        rows.fill(0);
        uint32_t glyph = static_cast<uint32_t>(character);
        if (!parsed.codePoints.empty()) {
            // NUL has no glyph of its own: it shows blank.
            glyph = parsed.glyphCount;
            for (uint32_t candidate = 0; character != 0 && candidate < parsed.glyphCount;
                 ++candidate) {
                for (uint32_t code : parsed.codePoints[candidate]) {
                    if (code == Cp437Unicode[static_cast<size_t>(character)]) {
                        glyph = candidate;
                    }
                }
                if (glyph != parsed.glyphCount) {
                    break;
                }
            }
        }
        if (glyph < parsed.glyphCount) {
            std::memcpy(rows.data(), parsed.glyphData + static_cast<size_t>(glyph) * GlyphHeight,
                        GlyphHeight);
        }
    }
}

} // namespace

std::string consoleFontPath() {
    const char* path = std::getenv("VISTREL_FONT");
    return (path != nullptr && *path != '\0') ? path : DefaultFontPath;
}

bool loadConsoleFont() {
    if (font.loaded) {
        return true;
    }
    std::string path = consoleFontPath();
    std::vector<uint8_t> bytes;
    ParsedFont parsed;
    const char* problem = "it is not a PSF console font";
    bool ok = readWhole(path, bytes, problem);
    if (ok) {
        if (bytes.size() >= 4 && bytes[0] == Psf1Magic0 && bytes[1] == Psf1Magic1) {
            ok = parsePsf1(bytes, parsed, problem);
        } else if (bytes.size() >= 4 && littleWord(bytes, 0) == Psf2Magic) {
            ok = parsePsf2(bytes, parsed, problem);
        } else {
            ok = false;
        }
    }
    if (!ok) {
        std::fprintf(stderr, "vistrel: cannot use the font %s: %s (set VISTREL_FONT)\n",
                     path.c_str(), problem);
        return false;
    }
    takeGlyphs(parsed);
    font.loaded = true;
    return true;
}

const uint8_t* glyphRows(uint8_t character) {
    return font.glyphs[character].data();
}
