// What the monitor shows: the text cells through the font, or the planes from
// the start address on, each pixel as the 6-bit EGA colour of its palette
// register.
#include <algorithm>
#include <array>

#include "platform/render.h"

#include "platform/emulated_pc.h"
#include "platform/font.h"
#include "platform/text_screen.h"

namespace {

constexpr int ScreenWidth = 640;
constexpr int TextScreenLines = TextRows * GlyphHeight;
constexpr uint8_t ForegroundBits = 0x0F;
// With blinking on, as the BIOS leaves it, bit 7 blinks and only three bits
// choose the background; we show the blinking text in its visible phase.
constexpr uint8_t BackgroundBits = 0x07;
// The cursor is the two scan lines 14 and 15 of its cell.
constexpr int CursorFirstLine = 14;
constexpr uint8_t Black = 0;

void renderText(DisplayFrame& frame, bool cursorVisible) {
    const auto& palette = emulatedPc.attribute.palette;
    frame.height = TextScreenLines;
    for (int row = 0; row < TextRows; ++row) {
        for (int column = 0; column < TextColumns; ++column) {
            size_t cell = static_cast<size_t>(row * TextColumns + column) * 2;
            uint8_t attribute = emulatedPc.text.cells[cell + 1];
            uint8_t foreground = palette[attribute & ForegroundBits];
            uint8_t background = palette[(attribute >> 4) & BackgroundBits];
            const uint8_t* glyph = glyphRows(emulatedPc.text.cells[cell]);
            bool cursorHere = cursorVisible && row == emulatedPc.text.cursorRow &&
                              column == emulatedPc.text.cursorColumn;
            for (int line = 0; line < GlyphHeight; ++line) {
                uint8_t bits = (cursorHere && line >= CursorFirstLine) ? 0xFF : glyph[line];
                uint8_t* out =
                    frame.pixels.data() + (row * GlyphHeight + line) * ScreenWidth + column * 8;
                for (int x = 0; x < 8; ++x) {
                    out[x] = ((bits << x) & 0x80) != 0 ? foreground : background;
                }
            }
        }
    }
}

// A plane byte spread over eight bytes, leftmost pixel first: bit 7 of the
// byte becomes bit 0 of byte 0. Four of them, shifted by plane, give the
// colour numbers of eight pixels at once.
constexpr std::array<uint64_t, 256> PixelSpread = [] {
    std::array<uint64_t, 256> table = {};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        for (uint32_t pixel = 0; pixel < 8; ++pixel) {
            table[byte] |= static_cast<uint64_t>((byte >> (7 - pixel)) & 1U) << (pixel * 8);
        }
    }
    return table;
}();

void renderPlanes(DisplayFrame& frame) {
    const auto& palette = emulatedPc.attribute.palette;
    const auto& planes = emulatedPc.video.planes;
    frame.height = emulatedPc.display.visibleLines;
    bool shown = (emulatedPc.attribute.address & VgaAttribute::PaletteAddressSourceBit) != 0;
    for (int line = 0; line < frame.height; ++line) {
        uint8_t* out = frame.pixels.data() + line * ScreenWidth;
        if (!shown) {
            std::fill(out, out + ScreenWidth, Black);
            continue;
        }
        for (int byte = 0; byte < ScreenWidth / 8; ++byte) {
            auto offset = static_cast<uint16_t>(emulatedPc.crtc.startAddress +
                                                line * (ScreenWidth / 8) + byte);
            uint64_t colours =
                PixelSpread[planes[0][offset]] | PixelSpread[planes[1][offset]] << 1 |
                PixelSpread[planes[2][offset]] << 2 | PixelSpread[planes[3][offset]] << 3;
            for (int pixel = 0; pixel < 8; ++pixel) {
                *out++ = palette[(colours >> (pixel * 8)) & 0x0F];
            }
        }
    }
}

} // namespace

void renderDisplay(DisplayFrame& frame, bool cursorVisible) {
    frame.width = ScreenWidth;
    if (emulatedPc.display.graphics) {
        renderPlanes(frame);
    } else {
        renderText(frame, cursorVisible);
    }
}

uint32_t egaToRgb(uint8_t ega) {
    // Primary bits weigh 170, secondary 85: four levels per gun.
    auto level = [ega](int primaryBit, int secondaryBit) -> uint32_t {
        return ((ega >> primaryBit) & 1U) * 170U + ((ega >> secondaryBit) & 1U) * 85U;
    };
    return (level(2, 5) << 16) | (level(1, 4) << 8) | level(0, 3);
}
