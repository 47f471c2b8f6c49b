// Video memory at A000h in write mode 0 without rotation: a read loads the
// latches; a write passes Set/Reset, the Bit Mask and the Map Mask in turn.
// The four planes travel together as the four bytes of one 32-bit word.
#include "platform/video_memory.h"

#include <array>
#include <cstring>

#include "platform/emulated_pc.h"

// Black, blue, green, cyan, red, magenta, brown (secondary green with red),
// light grey, then the eight bright colours; border black.
const std::array<uint8_t, 17> DefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7, 56,
                                                57, 58, 59, 60, 61, 62, 63, 0};

namespace {

// A 4-bit plane set widened to a word with FFh in byte k for each bit k.
constexpr std::array<uint32_t, 16> PlaneFill = [] {
    std::array<uint32_t, 16> table = {};
    for (uint32_t planes = 0; planes < 16; ++planes) {
        for (uint32_t plane = 0; plane < 4; ++plane) {
            if ((planes >> plane) & 1U) {
                table[planes] |= 0xFFU << (plane * 8);
            }
        }
    }
    return table;
}();

constexpr uint32_t EveryPlane = 0x01010101U;

uint32_t latchWord() {
    const std::array<uint8_t, 4>& latches = emulatedPc.graphics.latches;
    return static_cast<uint32_t>(latches[0]) | static_cast<uint32_t>(latches[1]) << 8 |
           static_cast<uint32_t>(latches[2]) << 16 | static_cast<uint32_t>(latches[3]) << 24;
}

void loadLatches(uint16_t offset) {
    for (size_t plane = 0; plane < 4; ++plane) {
        emulatedPc.graphics.latches[plane] = emulatedPc.video.planes[plane][offset];
    }
}

// Planes enabled for Set/Reset take its bit, all eight pixels at once; the
// others take the CPU byte.
uint32_t applySetReset(uint8_t value) {
    uint32_t enabled = PlaneFill[emulatedPc.graphics.enableSetReset];
    return (value * EveryPlane & ~enabled) | (PlaneFill[emulatedPc.graphics.setReset] & enabled);
}

// Pixels outside the Bit Mask keep what the latches hold.
uint32_t applyBitMask(uint32_t data) {
    uint32_t mask = emulatedPc.graphics.bitMask * EveryPlane;
    return (data & mask) | (latchWord() & ~mask);
}

// Only the planes the Map Mask enables are written.
void applyMapMask(uint16_t offset, uint32_t data) {
    for (size_t plane = 0; plane < 4; ++plane) {
        if ((emulatedPc.sequencer.mapMask >> plane) & 1U) {
            emulatedPc.video.planes[plane][offset] = static_cast<uint8_t>(data >> (plane * 8));
        }
    }
}

} // namespace

uint8_t readVideoByte(uint16_t offset) {
    ++emulatedPc.activity.work;
    loadLatches(offset);
    return emulatedPc.video.planes[0][offset];
}

void writeVideoByte(uint16_t offset, uint8_t value) {
    ++emulatedPc.activity.work;
    applyMapMask(offset, applyBitMask(applySetReset(value)));
}

void setGraphicsMode(uint8_t mode, int lines) {
    for (auto& plane : emulatedPc.video.planes) {
        plane.fill(0);
    }
    emulatedPc.sequencer = VgaSequencer{};
    emulatedPc.graphics = VgaGraphics{};
    emulatedPc.crtc = VgaCrtc{};
    emulatedPc.attribute = VgaAttribute{};
    emulatedPc.attribute.palette = DefaultPalette;
    emulatedPc.text.cursorColumn = 0;
    emulatedPc.text.cursorRow = 0;
    emulatedPc.display.mode = mode;
    emulatedPc.display.visibleLines = lines;
    emulatedPc.display.graphics = true;
}
