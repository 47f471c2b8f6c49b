// Runs of video memory accesses. A block move with every pixel in the Bit
// Mask and no Set/Reset copies into each enabled plane. With the Bit Mask
// selected and Set/Reset enabled for no plane (how a writer storing one
// plane's bytes programs the adapter), each enabled plane's byte takes the
// CPU byte where the Bit Mask is set and keeps what the read just latched,
// its own old value, elsewhere: one masked merge a plane row, up to sixteen
// bytes at a time, and for the four planes of one piece together.
// Every other register state, and a run that wraps at the end of the
// window, takes the accesses one at a time.
#include "platform/video_runs.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/emulated_pc.h"
#include "platform/vga_ports.h"
#include "platform/video_memory.h"

namespace {

// Port write, read and write for each byte.
constexpr uint64_t AccessesPerByte = 3;
// Index and data for each Map Mask setting.
constexpr uint64_t AccessesPerRegister = 2;
constexpr size_t PlaneCount = 4;
// Sixteen bytes as one value the compiler keeps in a vector register where
// the machine has them, and as two words where it has none.
using Bytes16 [[gnu::vector_size(16)]] = uint8_t;
static_assert(sizeof(Bytes16) == 16);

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

template <typename Word> Word load(const uint8_t* at) {
    Word word{};
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The merge of one word's bytes at i.
template <typename Word>
void mergeWord(uint8_t* __restrict row, const uint8_t* __restrict bytes,
               const uint8_t* __restrict bitMasks, size_t i) {
    const Word mask = load<Word>(bitMasks + i);
    const auto merged =
        static_cast<Word>((load<Word>(bytes + i) & mask) | (load<Word>(row + i) & ~mask));
    std::memcpy(row + i, &merged, sizeof merged);
}

// A merge is the same done twice (the second sees the bytes it would make),
// so a run is covered by whole words, its end one laid over bytes already
// merged, not a chain of ever shorter words: a piece of a small picture is a
// few bytes, and that chain was most of its cost. merge(word, i) merges the
// bytes of a word of word's type at i.
template <typename Merge>
[[gnu::always_inline]] inline void mergeInWholeWords(uint16_t count, Merge merge) {
    if (count >= 16) {
        for (size_t i = 0; i + 16 < count; i += 16)
            merge(Bytes16{}, i);
        merge(Bytes16{}, count - 16U);
    } else if (count >= 8) {
        merge(uint64_t{}, 0);
        merge(uint64_t{}, count - 8U);
    } else if (count >= 4) {
        merge(uint32_t{}, 0);
        merge(uint32_t{}, count - 4U);
    } else if (count >= 2) {
        merge(uint16_t{}, 0);
        merge(uint16_t{}, count - 2U);
    } else if (count == 1) {
        merge(uint8_t{}, 0);
    }
}

// The CPU bytes and masks are the writer's own, never video memory: kept
// apart, so that the compiler knows that wherever it is called.
[[gnu::noinline]] void mergePlaneRow(uint8_t* __restrict row, const uint8_t* __restrict bytes,
                                     const uint8_t* __restrict bitMasks, uint16_t count) {
    mergeInWholeWords(
        count, [&](auto word, size_t i) { mergeWord<decltype(word)>(row, bytes, bitMasks, i); });
}

// The four planes' rows merged together, a word of masks for the four
// planes' words at a time. The CPU rows and masks are the writer's own,
// never video memory: kept apart, so that the compiler knows that.
template <typename Word>
inline void mergeFourWords(uint8_t* __restrict p0, uint8_t* __restrict p1, uint8_t* __restrict p2,
                           uint8_t* __restrict p3, const uint8_t* __restrict rows,
                           uint32_t rowStride, const uint8_t* __restrict bitMasks, size_t i) {
    const Word mask = load<Word>(bitMasks + i);
    uint8_t* const planes[PlaneCount] = {p0 + i, p1 + i, p2 + i, p3 + i};
    for (size_t plane = 0; plane < PlaneCount; ++plane) {
        const auto merged = static_cast<Word>((load<Word>(rows + plane * rowStride + i) & mask) |
                                              (load<Word>(planes[plane]) & ~mask));
        std::memcpy(planes[plane], &merged, sizeof merged);
    }
}

[[gnu::noinline]] void mergeFourPlanes(uint8_t* __restrict p0, uint8_t* __restrict p1,
                                       uint8_t* __restrict p2, uint8_t* __restrict p3,
                                       const uint8_t* __restrict rows, uint32_t rowStride,
                                       const uint8_t* __restrict bitMasks, uint16_t count) {
    mergeInWholeWords(count, [&](auto word, size_t i) {
        mergeFourWords<decltype(word)>(p0, p1, p2, p3, rows, rowStride, bitMasks, i);
    });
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
    for (size_t plane = 0; plane < PlaneCount; ++plane)
        graphics.latches[plane] = emulatedPc.video.planes[plane][last];
    for (uint32_t planes = emulatedPc.sequencer.mapMask; planes != 0; planes &= planes - 1)
        mergePlaneRow(
            emulatedPc.video.planes[static_cast<size_t>(std::countr_zero(planes))].data() + offset,
            bytes, bitMasks, count);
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

void rewritePlaneRows(uint16_t offset, const uint8_t* rows, uint32_t rowStride,
                      const uint8_t* bitMasks, uint16_t count) {
    VgaGraphics& graphics = emulatedPc.graphics;
    if (count == 0 || graphics.index != BitMaskIndex || graphics.enableSetReset != 0 ||
        uint32_t{offset} + count > VideoWindowBytes) {
        for (size_t plane = 0; plane < PlaneCount; ++plane) {
            writeIndexed(SequencerIndexPort, MapMaskIndex, static_cast<uint8_t>(1U << plane));
            rewriteVideoRun(offset, rows + plane * rowStride, bitMasks, count);
        }
        return;
    }
    // Each plane's run writes that plane alone; the last run's last read
    // latches the last byte with planes 0-2 already written and plane 3 not.
    const size_t last = size_t{offset} + count - 1;
    graphics.latches[3] = emulatedPc.video.planes[3][last];
    VideoMemory& video = emulatedPc.video;
    mergeFourPlanes(video.planes[0].data() + offset, video.planes[1].data() + offset,
                    video.planes[2].data() + offset, video.planes[3].data() + offset, rows,
                    rowStride, bitMasks, count);
    for (size_t plane = 0; plane < 3; ++plane)
        graphics.latches[plane] = emulatedPc.video.planes[plane][last];
    emulatedPc.sequencer.index = MapMaskIndex;
    emulatedPc.sequencer.mapMask = static_cast<uint8_t>(1U << 3);
    graphics.bitMask = bitMasks[count - 1];
    emulatedPc.activity.work += PlaneCount * (AccessesPerRegister + AccessesPerByte * count);
}
