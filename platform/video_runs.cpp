// Runs of video memory accesses. A block move with every pixel in the Bit
// Mask and no Set/Reset copies into each enabled plane. With the Bit Mask
// selected and Set/Reset enabled for no plane (how a writer storing one
// plane's bytes programs the adapter), each enabled plane's byte takes the
// CPU byte where the Bit Mask is set and keeps what the read just latched,
// its own old value, elsewhere: one masked merge a plane row, up to sixteen
// bytes at a time, the two lines of a doubled piece in one pass, and the
// pieces of a batch in one call.
// Every other register state, and a run that wraps at the end of the
// window, takes the accesses one at a time. A pixel stored through
// Set/Reset is reckoned from the registers its own port writes set, and
// after a block of plane rows only the planes are worked out: the pixel's
// writes and read replace every register and latch the block leaves.
#include "platform/video_runs.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "platform/emulated_pc.h"
#include "platform/vga_ports.h"
#include "platform/video_memory.h"

namespace {

// Port write, read and write for each byte.
constexpr uint64_t AccessesPerByte = 3;
// Index and data for each Map Mask setting.
constexpr uint64_t AccessesPerRegister = 2;
constexpr size_t PlaneCount = 4;
constexpr uint8_t EveryPlane = 0x0F;
constexpr uint32_t EachPlaneByte = 0x01010101U;

// A 4-bit plane set as a word with FFh in byte k for each plane k.
constexpr uint32_t planeBytes(uint32_t planes) {
    return (planes & 1U) * 0xFFU | (planes >> 1 & 1U) * 0xFF00U | (planes >> 2 & 1U) * 0xFF0000U |
           (planes >> 3 & 1U) * 0xFF000000U;
}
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

template <typename Word> void store(uint8_t* at, const Word& word) {
    std::memcpy(at, &word, sizeof word);
}

// One plane's row (and with TwoLines the row lineStride on, which it does
// not overlap) merged under CPU bytes and masks, which are loaded once for
// both lines: each byte takes the CPU byte where its mask is set and keeps
// its own elsewhere. A merge is the same done twice (the second sees the
// bytes it would make), so a run of count bytes (at least a word's) is
// covered by whole words, its end one laid over bytes already merged, not a
// chain of ever shorter words: a piece of a small picture is a few bytes,
// and that chain was most of its cost. That end word is merged from the
// bytes as they were before the run's stores, so that it comes out the same
// and its load never waits for the store of a word it overlaps (a load that
// takes part of an earlier store's bytes waits until that store has reached
// the cache). The CPU bytes and masks are the writer's own, never video
// memory: kept apart, so that the compiler knows that.
template <typename Word, bool TwoLines>
[[gnu::always_inline]] inline void
mergeRowInWords(uint8_t* __restrict row, size_t lineStride, const uint8_t* __restrict bytes,
                const uint8_t* __restrict bitMasks, size_t count) {
    const size_t end = count - sizeof(Word);
    const Word endMask = load<Word>(bitMasks + end);
    const auto endCpu = static_cast<Word>(load<Word>(bytes + end) & endMask);
    const auto endFirst = static_cast<Word>(endCpu | (load<Word>(row + end) & ~endMask));
    Word endSecond{};
    if constexpr (TwoLines)
        endSecond = static_cast<Word>(endCpu | (load<Word>(row + lineStride + end) & ~endMask));
    const auto mergeAt = [&](size_t i) {
        const Word mask = load<Word>(bitMasks + i);
        const auto cpu = static_cast<Word>(load<Word>(bytes + i) & mask);
        store(row + i, static_cast<Word>(cpu | (load<Word>(row + i) & ~mask)));
        if constexpr (TwoLines)
            store(row + lineStride + i,
                  static_cast<Word>(cpu | (load<Word>(row + lineStride + i) & ~mask)));
    };
    if constexpr (sizeof(Word) < sizeof(Bytes16)) {
        // Below sixteen bytes a word is only taken for runs shorter than two.
        if (end != 0)
            mergeAt(0);
    } else {
        for (size_t i = 0; i < end; i += sizeof(Word))
            mergeAt(i);
    }
    store(row + end, endFirst);
    if constexpr (TwoLines)
        store(row + lineStride + end, endSecond);
}

// merge(word) with a word of the widest type that count bytes hold whole.
template <typename Merge>
[[gnu::always_inline]] inline void inWidestWords(size_t count, Merge merge) {
    if (count >= 16)
        merge(Bytes16{});
    else if (count >= 8)
        merge(uint64_t{});
    else if (count >= 4)
        merge(uint32_t{});
    else if (count >= 2)
        merge(uint16_t{});
    else if (count == 1)
        merge(uint8_t{});
}

// One plane's row merged (rewriteVideoRun's).
[[gnu::noinline]] void mergePlaneRow(uint8_t* row, const uint8_t* bytes, const uint8_t* bitMasks,
                                     uint16_t count) {
    inWidestWords(count, [&](auto word) {
        mergeRowInWords<decltype(word), false>(row, 0, bytes, bitMasks, count);
    });
}

// The four planes' rows, each as mergeRowInWords merges it.
template <typename Word, bool TwoLines>
[[gnu::noinline]] void
mergeFourRowsInWords(uint8_t* __restrict p0, uint8_t* __restrict p1, uint8_t* __restrict p2,
                     uint8_t* __restrict p3, const uint8_t* __restrict rows, size_t rowStride,
                     const uint8_t* __restrict bitMasks, size_t count, size_t lineStride) {
    mergeRowInWords<Word, TwoLines>(p0, lineStride, rows, bitMasks, count);
    mergeRowInWords<Word, TwoLines>(p1, lineStride, rows + rowStride, bitMasks, count);
    mergeRowInWords<Word, TwoLines>(p2, lineStride, rows + 2 * rowStride, bitMasks, count);
    mergeRowInWords<Word, TwoLines>(p3, lineStride, rows + 3 * rowStride, bitMasks, count);
}

// The four planes' rows merged on lines screen lines lineStride apart from
// offset on, one line after another, two that do not overlap together, a
// plane at a time (the planes hold nothing in common). Merging the two
// lines in one pass and the four planes each in its own made the merge of
// a doubled small picture twice as fast as a pass a line over four planes
// a word at a time.
[[gnu::always_inline]] inline void mergeLines(size_t offset, const uint8_t* rows,
                                              uint32_t rowStride, const uint8_t* bitMasks,
                                              uint16_t count, uint32_t lines, uint32_t lineStride) {
    VideoMemory& video = emulatedPc.video;
    const auto merge = [&](size_t at, auto twoLines) {
        inWidestWords(count, [&](auto word) {
            mergeFourRowsInWords<decltype(word), decltype(twoLines)::value>(
                video.planes[0].data() + at, video.planes[1].data() + at,
                video.planes[2].data() + at, video.planes[3].data() + at, rows, rowStride, bitMasks,
                count, lineStride);
        });
    };
    if (count <= lineStride)
        for (; lines >= 2; lines -= 2, offset += 2 * size_t{lineStride})
            merge(offset, std::true_type{});
    for (; lines != 0; --lines, offset += lineStride)
        merge(offset, std::false_type{});
}

// The latches after the last plane's run of a plane-rows call at offset:
// its last byte with planes 0-2 already written and plane 3 not. Those
// three are merged here from the bytes before the run, not read back after
// it: a read of a byte just stored waits for the store.
void latchPlaneRowsEnd(size_t offset, const uint8_t* rows, uint32_t rowStride,
                       const uint8_t* bitMasks, uint16_t count) {
    const size_t last = offset + count - 1;
    const VideoMemory& video = emulatedPc.video;
    const uint8_t lastMask = bitMasks[count - 1];
    for (size_t plane = 0; plane < 3; ++plane)
        emulatedPc.graphics.latches[plane] =
            static_cast<uint8_t>((rows[plane * rowStride + count - 1] & lastMask) |
                                 (video.planes[plane][last] & ~lastMask));
    emulatedPc.graphics.latches[3] = video.planes[3][last];
}

// The registers a plane-rows call of count bytes leaves, whatever its
// offset: the Map Mask on plane 3, the Bit Mask at the last byte's.
void leavePlaneRowsRegisters(const uint8_t* bitMasks, uint16_t count) {
    emulatedPc.sequencer.index = MapMaskIndex;
    emulatedPc.sequencer.mapMask = static_cast<uint8_t>(1U << 3);
    emulatedPc.graphics.bitMask = bitMasks[count - 1];
}

constexpr uint64_t planeRowsWork(uint16_t count) {
    return PlaneCount * (AccessesPerRegister + AccessesPerByte * uint64_t{count});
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
    // Each plane's run writes that plane alone.
    latchPlaneRowsEnd(offset, rows, rowStride, bitMasks, count);
    mergeLines(offset, rows, rowStride, bitMasks, count, 1, 0);
    leavePlaneRowsRegisters(bitMasks, count);
    emulatedPc.activity.work += planeRowsWork(count);
}

void rewritePlaneRowBlock(const PlaneRowBlock& block) {
    const PlaneRowRun* const runs = block.runs;
    const uint32_t runCount = block.runCount;
    const uint32_t lines = block.lines;
    const uint16_t lineStride = block.lineStride;
    const uint8_t* const areas = block.areas;
    const uint32_t areaStride = block.areaStride;
    const uint32_t rowStride = block.rowStride;
    const uint32_t maskOffset = block.maskOffset;
    const VgaGraphics& graphics = emulatedPc.graphics;
    // No plane-rows call changes the Graphics Controller's index or Enable
    // Set/Reset: what this state allows for the first allows for every one.
    const bool merges = graphics.index == BitMaskIndex && graphics.enableSetReset == 0;
    if (lines == 0)
        return;
    // The latches and the Bit Mask are left by the last run with any bytes;
    // an empty run only sets the Map Mask.
    uint32_t lastWithBytes = runCount;
    for (uint32_t k = runCount; k-- != 0;)
        if (runs[k].count != 0) {
            lastWithBytes = k;
            break;
        }
    uint64_t work = 0;
    bool merged = false;
    for (uint32_t k = 0; k < runCount; ++k) {
        const PlaneRowRun run = runs[k];
        const uint8_t* const rows = areas + size_t{k} * areaStride;
        const uint8_t* const bitMasks = rows + maskOffset;
        if (!merges || run.count == 0 ||
            uint64_t{run.offset} + (lines - 1) * uint64_t{lineStride} + run.count >
                VideoWindowBytes) {
            for (uint32_t line = 0; line < lines; ++line)
                rewritePlaneRows(static_cast<uint16_t>(run.offset + line * lineStride), rows,
                                 rowStride, bitMasks, run.count);
            continue;
        }
        if (k == lastWithBytes) {
            // The last line's latches from the bytes as they stand before it,
            // after the lines above it where its run reaches them.
            const size_t lastLine = run.offset + size_t{lines - 1} * lineStride;
            if (run.count <= lineStride) {
                latchPlaneRowsEnd(lastLine, rows, rowStride, bitMasks, run.count);
                mergeLines(run.offset, rows, rowStride, bitMasks, run.count, lines, lineStride);
            } else {
                mergeLines(run.offset, rows, rowStride, bitMasks, run.count, lines - 1, lineStride);
                latchPlaneRowsEnd(lastLine, rows, rowStride, bitMasks, run.count);
                mergeLines(lastLine, rows, rowStride, bitMasks, run.count, 1, 0);
            }
            emulatedPc.graphics.bitMask = bitMasks[run.count - 1];
        } else {
            mergeLines(run.offset, rows, rowStride, bitMasks, run.count, lines, lineStride);
        }
        work += lines * planeRowsWork(run.count);
        merged = true;
    }
    if (merged) {
        // Every plane-rows call leaves the Map Mask on plane 3.
        emulatedPc.sequencer.index = MapMaskIndex;
        emulatedPc.sequencer.mapMask = static_cast<uint8_t>(1U << 3);
    }
    emulatedPc.activity.work += work;
}

void storeSetResetPixel(const SetResetPixel& pixel, uint32_t lines, uint16_t lineStride) {
    VgaGraphics& graphics = emulatedPc.graphics;
    VgaSequencer& sequencer = emulatedPc.sequencer;
    // The data port must reach the Bit Mask, and the write of FFh give every
    // plane Set/Reset's bit, whatever the CPU byte.
    if (!pixel.setUp && ((!pixel.loadColour && graphics.index != BitMaskIndex) ||
                         graphics.enableSetReset != EveryPlane)) {
        if (pixel.loadColour) {
            outByte(GraphicsIndexPort, SetResetIndex);
            outByte(GraphicsDataPort, pixel.colour);
            outByte(GraphicsIndexPort, BitMaskIndex);
        }
        outByte(GraphicsDataPort, pixel.bitMask);
        auto at = pixel.offset;
        for (uint32_t line = 0; line < lines; ++line, at = static_cast<uint16_t>(at + lineStride)) {
            (void)readVideoByte(at);
            writeVideoByte(at, 0xFF);
        }
        return;
    }
    uint64_t work = 1 + 2 * uint64_t{lines};
    if (pixel.setUp) {
        graphics.enableSetReset = EveryPlane;
        sequencer.index = MapMaskIndex;
        sequencer.mapMask = EveryPlane;
        work += 2 * AccessesPerRegister + 1;
    }
    if (pixel.loadColour) {
        graphics.setReset = pixel.colour & EveryPlane;
        work += 3;
    }
    graphics.index = BitMaskIndex;
    const uint8_t mask = pixel.bitMask;
    graphics.bitMask = mask;
    // The four planes as the four bytes of a word, plane 0 lowest: each
    // plane's byte takes its Set/Reset bit where the mask is set; one the
    // Map Mask leaves out is written back as it stands.
    const uint32_t masked = mask * EachPlaneByte;
    const uint32_t written = planeBytes(sequencer.mapMask);
    const uint32_t set = planeBytes(graphics.setReset) & masked & written;
    const uint32_t keep = ~masked | ~written;
    auto& planes = emulatedPc.video.planes;
    auto at = pixel.offset;
    for (uint32_t line = 0; line < lines; ++line, at = static_cast<uint16_t>(at + lineStride)) {
        const uint32_t old = uint32_t{planes[0][at]} | uint32_t{planes[1][at]} << 8 |
                             uint32_t{planes[2][at]} << 16 | uint32_t{planes[3][at]} << 24;
        const uint32_t now = set | (old & keep);
        for (size_t plane = 0; plane < PlaneCount; ++plane) {
            graphics.latches[plane] = static_cast<uint8_t>(old >> (8 * plane));
            planes[plane][at] = static_cast<uint8_t>(now >> (8 * plane));
        }
    }
    emulatedPc.activity.work += work;
}

void rewritePlaneRowBlockThenPixel(const PlaneRowBlock& block, bool turnSetResetOff,
                                   const SetResetPixel& pixel) {
    VgaGraphics& graphics = emulatedPc.graphics;
    SetResetPixel setUp = pixel;
    setUp.setUp = true;
    if (!turnSetResetOff && (graphics.index != BitMaskIndex || graphics.enableSetReset != 0)) {
        rewritePlaneRowBlock(block);
        storeSetResetPixel(setUp, block.lines, block.lineStride);
        return;
    }
    uint64_t work = 0;
    if (turnSetResetOff) {
        graphics.enableSetReset = 0;
        graphics.index = BitMaskIndex;
        work += AccessesPerRegister + 1;
    }
    // Only the planes carry over from the block: the pixel's register writes
    // and read set every register and latch that a run leaves, and no run's
    // planes depend on them (each sets the Map Mask and Bit Mask it writes
    // under and loads the latches it merges with). An empty run only sets
    // the Map Mask.
    const uint32_t lines = block.lines;
    for (uint32_t k = 0; k < block.runCount; ++k) {
        const PlaneRowRun run = block.runs[k];
        work += lines * planeRowsWork(run.count);
        if (run.count == 0 || lines == 0)
            continue;
        const uint8_t* const rows = block.areas + size_t{k} * block.areaStride;
        const uint8_t* const bitMasks = rows + block.maskOffset;
        if (uint64_t{run.offset} + (lines - 1) * uint64_t{block.lineStride} + run.count >
            VideoWindowBytes) {
            // It wraps: a line at a time, each counting its own accesses.
            work -= lines * planeRowsWork(run.count);
            for (uint32_t line = 0; line < lines; ++line)
                rewritePlaneRows(static_cast<uint16_t>(run.offset + line * block.lineStride), rows,
                                 block.rowStride, bitMasks, run.count);
            continue;
        }
        mergeLines(run.offset, rows, block.rowStride, bitMasks, run.count, lines, block.lineStride);
    }
    emulatedPc.activity.work += work;
    storeSetResetPixel(setUp, lines, block.lineStride);
}
