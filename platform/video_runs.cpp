// Runs of video memory accesses. A block move with every pixel in the Bit
// Mask and no Set/Reset copies into each enabled plane. With the Bit Mask selected and Set/Reset
// enabled for no plane (how a writer storing one plane's bytes programs the
// adapter), each enabled plane's byte takes the CPU byte where the Bit Mask
// is set and keeps what the read just latched, its own old value, elsewhere:
// one masked merge a plane row, which the compiler does sixteen bytes and
// more at a time. Every other register state, and a run that wraps at the
// end of the window, takes the accesses one at a time.
#include "platform/video_runs.h"

#include <cstddef>
#include <cstring>

#include "platform/emulated_pc.h"
#include "platform/vga_ports.h"
#include "platform/video_memory.h"

namespace {

// Port write, read and write for each byte.
constexpr uint64_t AccessesPerByte = 3;

void rewriteOneAtATime(uint16_t offset, const uint8_t* bytes, const uint8_t* bitMasks,
                       uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        const auto at = static_cast<uint16_t>(offset + i);
        outByte(GraphicsDataPort, bitMasks[i]);
        (void)readVideoByte(at);
        writeVideoByte(at, bytes[i]);
    }
}

void writeOneAtATime(uint16_t offset, const uint8_t* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        writeVideoByte(static_cast<uint16_t>(offset + i), bytes[i]);
}

void mergePlaneRow(uint8_t* __restrict row, const uint8_t* __restrict bytes,
                   const uint8_t* __restrict bitMasks, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        row[i] = static_cast<uint8_t>((bytes[i] & bitMasks[i]) | (row[i] & ~bitMasks[i]));
}

} // namespace

void rewriteVideoRun(uint16_t offset, const uint8_t* bytes, const uint8_t* bitMasks,
                     uint16_t count) {
    VgaGraphics& graphics = emulatedPc.graphics;
    if (count == 0)
        return;
    if (graphics.index != BitMaskIndex || graphics.enableSetReset != 0 ||
        uint32_t{offset} + count > VideoWindowBytes) {
        rewriteOneAtATime(offset, bytes, bitMasks, count);
        return;
    }
    // The last read latches the last byte as it stood before its own write;
    // no earlier byte of the run is that byte.
    const size_t last = size_t{offset} + count - 1;
    for (size_t plane = 0; plane < 4; ++plane)
        graphics.latches[plane] = emulatedPc.video.planes[plane][last];
    const uint8_t mapMask = emulatedPc.sequencer.mapMask;
    for (size_t plane = 0; plane < 4; ++plane)
        if ((mapMask >> plane) & 1U)
            mergePlaneRow(emulatedPc.video.planes[plane].data() + offset, bytes, bitMasks, count);
    graphics.bitMask = bitMasks[count - 1];
    emulatedPc.activity.work += AccessesPerByte * count;
}

void writeVideoBlock(uint16_t offset, const uint8_t* bytes, uint16_t count) {
    // A string move never reads video memory, so the latches stay as they
    // are. With every pixel in the Bit Mask and no Set/Reset, each enabled
    // plane takes the bytes as they stand.
    const VgaGraphics& graphics = emulatedPc.graphics;
    if (graphics.enableSetReset != 0 || graphics.bitMask != 0xFF ||
        uint32_t{offset} + count > VideoWindowBytes) {
        writeOneAtATime(offset, bytes, count);
        return;
    }
    const uint8_t mapMask = emulatedPc.sequencer.mapMask;
    for (size_t plane = 0; plane < 4; ++plane)
        if ((mapMask >> plane) & 1U)
            std::memcpy(emulatedPc.video.planes[plane].data() + offset, bytes, count);
    emulatedPc.activity.work += count;
}
