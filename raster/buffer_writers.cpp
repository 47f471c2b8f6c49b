// The pixel-run writers into the planar image buffer. The plane bits of the
// pixels sharing a byte are gathered in one register and stored together,
// sixteen pixels at a time where the run is long enough; bytes the run
// covers whole are stored outright, the rest merged. The part of a line
// beyond the logical width is passed over by its count.
#include "raster/buffer_writers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "colour/dither.h"
#include "processor/features.h"
#include "raster/gather_avx512.h"
#include "raster/line_stepping.h"
#include "raster/plane_gather.h"
#include "raster/plane_gather_avx2.h"

namespace {

constexpr uint32_t PlaneCount = 4;
constexpr uint8_t LeftPixel = 0x80;
constexpr uint8_t WholeByte = 0xFF;
constexpr uint32_t BitsPerByte = 8;
constexpr size_t ColourValues = 256;

// Plane bits of each value at the left pixel of every plane byte: byte p of
// the word holds 0x80 when bit p of the value is set (bits 4-7 reach no plane).
constexpr std::array<uint32_t, ColourValues> PlaneSpread = [] {
    std::array<uint32_t, ColourValues> t{};
    for (uint32_t v = 0; v < ColourValues; ++v)
        for (uint32_t p = 0; p < PlaneCount; ++p)
            if (v & (1u << p))
                t[v] |= uint32_t{LeftPixel} << (BitsPerByte * p);
    return t;
}();

// Each bit k of a byte moved to bit 0 of byte k: one pattern half per row.
constexpr std::array<uint64_t, ColourValues> RowSpread = [] {
    std::array<uint64_t, ColourValues> t{};
    for (uint32_t v = 0; v < ColourValues; ++v)
        for (uint32_t k = 0; k < BitsPerByte; ++k)
            if (v & (1u << k))
                t[v] |= uint64_t{1} << (BitsPerByte * k);
    return t;
}();

// The pattern of each value spread over the eight rows a block touches: byte
// k holds the left pixel of the pair in bit 7, the right one in bit 6. Made
// from the PixelPatternTable when a block image is prepared, after its
// colour table has filled that table.
std::array<uint64_t, ColourValues> BlockRows{};

// The patterns the tables were last made from, and how: the images of a file
// mostly share them (a dithered picture's come from its colour tables), so a
// later image compares 512 bytes instead of spreading them again (about 2 %
// of a three-frame 100 x 100 animation). An image with a table of its own
// changes only the patterns of its few colours (a colour table fills as
// many entries as it has colours), so only the pieces of 32 values that
// differ are spread again: a two-colour frame of an animation spread 256
// values for two.
struct SpreadTables {
    std::array<uint16_t, ColourValues> patterns{};
    bool made = false;
    bool wide = false;
};
SpreadTables spreadTables;
static_assert(sizeof spreadTables.patterns == sizeof PixelPatternTable);
constexpr uint32_t SpreadPiece = 32;

void spreadPatterns(bool wide) {
    SpreadTables& last = spreadTables;
    const bool again = last.made && last.wide == wide;
    if (again && std::memcmp(last.patterns.data(), PixelPatternTable, sizeof last.patterns) == 0)
        return;
    last.made = true;
    last.wide = wide;
    for (uint32_t first = 0; first < ColourValues; first += SpreadPiece) {
        constexpr size_t PieceBytes = SpreadPiece * sizeof PixelPatternTable[0];
        if (again && std::memcmp(&last.patterns[first], &PixelPatternTable[first], PieceBytes) == 0)
            continue;
        // Pieces in a row that differ are spread as one.
        uint32_t end = first + SpreadPiece;
        while (
            end < ColourValues &&
            !(again && std::memcmp(&last.patterns[end], &PixelPatternTable[end], PieceBytes) == 0))
            end += SpreadPiece;
        std::memcpy(&last.patterns[first], &PixelPatternTable[first],
                    (end - first) * sizeof PixelPatternTable[0]);
        if (wide) {
            spreadPatternsAvx512(PixelPatternTable, BlockRows.data(), first, end);
        } else {
            for (size_t v = first; v < end; ++v) {
                const uint16_t pattern = PixelPatternTable[v];
                BlockRows[v] =
                    RowSpread[pattern & WholeByte] << 7 | RowSpread[pattern >> BitsPerByte] << 6;
            }
        }
        first = end - SpreadPiece;
    }
}

// A byte repeated in each of the four plane bytes of a gathered word.
constexpr uint32_t EachPlane = 0x01010101;

// One pixel a bit, four plane rows 80 bytes apart.
struct PlaneLayout {
    using Bits = uint32_t;
    static constexpr uint32_t Slots = 8;
    static constexpr uint32_t SlotBits = 1;
    static constexpr uint32_t Rows = PlaneCount;
    static Bits bitsOf(uint8_t value) { return PlaneSpread[value]; }
};

// A 2 x 2 block a bit pair (left pixel the higher bit), eight rows: the
// four planes of the upper buffer line, then those of the lower one.
struct BlockLayout {
    using Bits = uint64_t;
    static constexpr uint32_t Slots = 4;
    static constexpr uint32_t SlotBits = 2;
    static constexpr uint32_t Rows = 8;
    static Bits bitsOf(uint8_t value) { return BlockRows[value]; }
};

// Stores one byte's gathered bits in every row: OR for the first image (on a
// cleared buffer), replacing only the covered pixels for a later one.
template <typename Layout, bool Replace>
inline void storeByte(uint8_t* at, typename Layout::Bits bits, uint8_t covered) {
    for (uint32_t k = 0; k < Layout::Rows; ++k) {
        uint8_t& row = at[PlaneRowBytes * k];
        const auto b = static_cast<uint8_t>(bits >> (BitsPerByte * k));
        row = Replace ? static_cast<uint8_t>((row & ~covered) | b) : static_cast<uint8_t>(row | b);
    }
}

// A byte the run covers whole takes its bits outright, whatever it held.
template <typename Layout> inline void storeWholeByte(uint8_t* at, typename Layout::Bits bits) {
    for (uint32_t k = 0; k < Layout::Rows; ++k)
        at[PlaneRowBytes * k] = static_cast<uint8_t>(bits >> (BitsPerByte * k));
}

inline void storeRowWord(uint8_t* at, uint32_t row, const void* bytes, size_t size) {
    std::memcpy(at + PlaneRowBytes * row, bytes, size);
}

// How sixteen pixels are gathered: with SSE2 (always there on x86-64) or
// with the portable word arithmetic. Both give the same bytes.
template <typename Layout, PixelGather Gather> struct Sixteen;

template <PixelGather Gather> struct Sixteen<PlaneLayout, Gather> {
    // Two whole bytes in each of the four plane rows.
    static void store(uint8_t* at, const uint8_t* pixels) {
#if defined(__SSE2__)
        if constexpr (Gather != PixelGather::Portable) {
            uint16_t planes[4];
            gatherSixteenSse2(pixels, planes);
            for (uint32_t p = 0; p < PlaneCount; ++p)
                storeRowWord(at, p, &planes[p], 2);
            return;
        }
#endif
        storeWholeByte<PlaneLayout>(at, gatherEight(pixels));
        storeWholeByte<PlaneLayout>(at + 1, gatherEight(pixels + 8));
    }
};

template <PixelGather Gather> struct Sixteen<BlockLayout, Gather> {
    // Four whole bytes in each of the eight rows.
    static void store(uint8_t* at, const uint8_t* pixels) {
        uint64_t bytes[4];
        for (uint32_t b = 0; b < 4; ++b) {
            const uint8_t* four = pixels + 4 * b;
            bytes[b] = BlockRows[four[0]] | BlockRows[four[1]] >> 2 | BlockRows[four[2]] >> 4 |
                       BlockRows[four[3]] >> 6;
        }
#if defined(__SSE2__)
        if constexpr (Gather != PixelGather::Portable) {
            // Byte k of the four words side by side: row k's four bytes.
            const __m128i first =
                _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<int64_t>(bytes[0])),
                                  _mm_cvtsi64_si128(static_cast<int64_t>(bytes[1])));
            const __m128i second =
                _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<int64_t>(bytes[2])),
                                  _mm_cvtsi64_si128(static_cast<int64_t>(bytes[3])));
            uint32_t rows[8];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rows), _mm_unpacklo_epi16(first, second));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rows + 4),
                             _mm_unpackhi_epi16(first, second));
            for (uint32_t k = 0; k < 8; ++k)
                storeRowWord(at, k, &rows[k], 4);
            return;
        }
#endif
        for (uint32_t b = 0; b < 4; ++b)
            storeWholeByte<BlockLayout>(at + b, bytes[b]);
    }
};

// Pixels of slots first-last (inclusive) of a byte.
constexpr uint8_t coveredSlots(uint32_t first, uint32_t last, uint32_t slotBits) {
    return static_cast<uint8_t>((WholeByte >> (first * slotBits)) &
                                ~(WholeByte >> ((last + 1) * slotBits)));
}

// The slot (0 = leftmost) that a pixel mask stands at, and back.
template <typename Layout> inline uint32_t slotOfMask(uint8_t mask) {
    return (BitsPerByte - 1 - static_cast<uint32_t>(std::countr_zero(mask))) / Layout::SlotBits;
}
template <typename Layout> inline uint8_t maskOfSlot(uint32_t slot) {
    return static_cast<uint8_t>(LeftPixel >> (Layout::SlotBits * slot));
}

// The bits of one whole byte's pixels.
template <typename Layout> inline typename Layout::Bits gatherByte(const uint8_t* pixels) {
    if constexpr (Layout::Slots == 8) {
        return gatherEight(pixels);
    } else {
        typename Layout::Bits bits = 0;
        for (uint32_t j = 0; j < Layout::Slots; ++j)
            bits |= Layout::bitsOf(pixels[j]) >> (Layout::SlotBits * j);
        return bits;
    }
}

// Stores count pixels of one line, all inside the logical width, the first
// at slot (0 = leftmost) of the byte at address; lineStart when they are the
// first of their line. A first image stores every byte whole the first time
// it reaches it, the bits beyond its pixels 0 (merged only into a byte that
// an earlier run of the line began), so that the clear before it can leave
// the bytes its lines store to them (see clearBeforeFirstImage).
template <typename Layout, bool Replace, PixelGather Gather>
[[gnu::always_inline]] inline void storeSpan(const uint8_t* pixels, uint32_t count, uint32_t slot,
                                             uint32_t address, bool lineStart) {
    using Bits = typename Layout::Bits;
    constexpr uint32_t slots = Layout::Slots;
    constexpr uint32_t slotBits = Layout::SlotBits;
    constexpr uint32_t bytesOfSixteen = 16 / slots;
    uint8_t* at = PlanarImageBuffer + address;
    if constexpr (Gather == PixelGather::Avx512 && Replace && Layout::Slots == 4) {
        // A later frame's line of up to sixty-four blocks, its partial bytes
        // merged with the rest: one step, not a pixel at a time at each end.
        if (slot + count <= 64) {
            replaceBlockBytesAvx512(at, pixels, count, slot);
            return;
        }
    }
    uint32_t i = 0;
    if (slot != 0) {
        const uint32_t first = slot;
        Bits bits = 0;
        if constexpr (Layout::Slots == 8) {
            if (count >= 8) {
                // Eight pixels gathered, those beyond the byte shifted out.
                bits = (gatherEight(pixels) >> slot) & (WholeByte >> slot) * EachPlane;
                i = slots - slot;
                slot = slots;
            }
        }
        for (; i < count && slot < slots; ++i, ++slot)
            bits |= Layout::bitsOf(pixels[i]) >> (slotBits * slot);
        if (!Replace && lineStart)
            storeWholeByte<Layout>(at, bits);
        else
            storeByte<Layout, Replace>(at, bits, coveredSlots(first, slot - 1, slotBits));
        if (slot < slots)
            return;
        ++at;
    }
    if constexpr (Gather == PixelGather::Avx512) {
        // On a cleared buffer the bits after the run are still 0, so its
        // last byte goes with the others; a later image keeps them, merged
        // below.
        const uint32_t stored = Replace ? (count - i) & ~(slots - 1) : count - i;
        if constexpr (Layout::Slots == 8)
            storePlaneBytesAvx512(at, pixels + i, stored);
        else
            storeBlockBytesAvx512(at, pixels + i, stored);
        i += stored;
        at += stored / slots;
        if (i == count)
            return;
    }
    if constexpr (Gather == PixelGather::Avx2 && Layout::Slots == 8) {
        const uint32_t groups = (count - i) / 32;
        if (groups != 0) {
            storePlaneBytesAvx2(at, pixels + i, groups);
            i += 32 * groups;
            at += 4 * groups;
        }
    }
    for (; i + 16 <= count; i += 16, at += bytesOfSixteen)
        Sixteen<Layout, Gather>::store(at, pixels + i);
    for (; i + slots <= count; i += slots, ++at)
        storeWholeByte<Layout>(at, gatherByte<Layout>(pixels + i));
    if (i < count) {
        const uint32_t left = count - i;
        Bits bits = 0;
        if constexpr (Layout::Slots == 8) {
            if (count >= 8) {
                // The last eight pixels of the run gathered, those before
                // the byte shifted out.
                const uint32_t before = slots - left;
                bits = (gatherEight(pixels + count - 8) << before) &
                       static_cast<uint8_t>(WholeByte << before) * EachPlane;
                i = count;
            }
        }
        for (slot = 0; i < count; ++i, ++slot)
            bits |= Layout::bitsOf(pixels[i]) >> (slotBits * slot);
        if (Replace)
            storeByte<Layout, Replace>(at, bits, coveredSlots(0, left - 1, slotBits));
        else
            storeWholeByte<Layout>(at, bits);
    }
}

// After a line's last pixel: the whole lines of the run that follow it, while
// they are stepped lines (see advanceBufferLine), stored with their state in
// locals and left as the line by line way leaves it after the last of them
// (its last pixel stored, the next line not yet set up). Gives the pixels
// left of the run; pixels moves on past those stored.
template <typename Layout, bool Replace, PixelGather Gather>
inline uint16_t storeWholeLines(const uint8_t*& pixels, uint16_t count) {
    RunWriterState& s = writerState;
    const LineStep step = s.step;
    const uint32_t imageWidth = s.imageWidth;
    if (count < imageWidth || s.currentLine + step.lines >= step.endLine)
        return count;
    constexpr uint32_t slots = Layout::Slots;
    const uint32_t stored =
        std::min<uint32_t>(imageWidth, outputGeometry.logicalWidth - s.imageLeft);
    const uint32_t slot = slotOfMask<Layout>(step.mask);
    uint32_t line = s.currentLine;
    uint32_t address = s.lineBufferAddress;
    uint32_t lines = 0;
    if constexpr (Gather == PixelGather::Avx512 && Layout::Slots == 4) {
        if (stored != 0 && (Replace ? slot + stored <= 64 : slot == 0)) {
            // A later frame's lines (a box of at most 64 blocks across) in
            // one call, their masks made once: the replacing stores of the
            // three small frames of a 100 x 100 animation took about a
            // quarter less time, the suite's animations 5-7 % less a decode.
            // A first image's lines from a byte's leftmost pixel, of any
            // width, go the same way (storeSpan has nothing else to do for
            // them): its stores of a 100 x 100 two-colour picture took about
            // a fifth less time, a decode about 5 % less.
            lines = std::min<uint32_t>(count / imageWidth, (step.endLine - 1 - line) / step.lines);
            uint8_t* const first = PlanarImageBuffer + address + step.bufferBytes;
            if constexpr (Replace)
                replaceBlockLinesAvx512(first, step.bufferBytes, pixels, imageWidth, stored, slot,
                                        lines);
            else
                storeBlockLinesAvx512(first, step.bufferBytes, pixels, imageWidth, stored, lines);
            line += lines * step.lines;
            address += lines * step.bufferBytes;
            pixels += lines * imageWidth;
            count = static_cast<uint16_t>(count - lines * imageWidth);
        }
    }
    if (lines == 0) {
        do {
            line += step.lines;
            address += step.bufferBytes;
            storeSpan<Layout, Replace, Gather>(pixels, stored, slot, address, true);
            pixels += imageWidth;
            count = static_cast<uint16_t>(count - imageWidth);
            ++lines;
        } while (count >= imageWidth && line + step.lines < step.endLine);
    }
    s.currentLine = line;
    s.lineStartColumn = s.imageLeft;
    s.lineBufferAddress = address;
    s.lineScreenAddress = static_cast<uint16_t>(s.lineScreenAddress + lines * step.screenBytes);
    s.screenAddress = s.lineScreenAddress;
    s.bufferAddress = address + (slot + imageWidth) / slots;
    s.pixelMask = maskOfSlot<Layout>((slot + imageWidth) % slots);
    const uint32_t lineEnd = (line + 1) * step.bufferLines;
    if (lineEnd > s.dirtyBox.endLine)
        s.dirtyBox.endLine = static_cast<uint16_t>(lineEnd);
    return count;
}

// Splits the run at line ends. The pixels of a line inside the logical width
// are stored at once; those beyond it only move the column on. The mask and
// address move as they would pixel by pixel. The state is held in locals
// between line ends, as the buffer stores could otherwise alias it.
template <typename Layout, bool Replace, PixelGather Gather>
[[gnu::noinline]] void splitRun(const uint8_t* pixels, uint16_t count) {
    RunWriterState& s = writerState;
    const uint32_t width = outputGeometry.logicalWidth;
    constexpr uint32_t slots = Layout::Slots;
    for (;;) {
        uint32_t column = s.column;
        uint32_t pixelsLeft = s.pixelsLeft;
        uint32_t address = s.bufferAddress;
        uint32_t slot = slotOfMask<Layout>(s.pixelMask);
        const uint32_t take = std::min<uint32_t>(count, pixelsLeft);
        if (column < width)
            storeSpan<Layout, Replace, Gather>(pixels, std::min(take, width - column), slot,
                                               address, column == s.lineStartColumn);
        const uint32_t end = slot + take;
        address += end / slots;
        slot = end % slots;
        column += take;
        pixelsLeft -= take;
        pixels += take;
        count = static_cast<uint16_t>(count - take);
        s.bufferAddress = address;
        s.pixelMask = maskOfSlot<Layout>(slot);
        if (pixelsLeft != 0) {
            s.column = column;
            s.pixelsLeft = static_cast<uint16_t>(pixelsLeft);
            return;
        }
        count = storeWholeLines<Layout, Replace, Gather>(pixels, count);
        advanceBufferLine();
        if (count == 0)
            return;
    }
}

// A run inside one line and the logical width takes this short path; the
// rest (most runs of a narrow picture, as the decompressor hands on many
// strings at once) are split by line.
template <typename Layout, bool Replace, PixelGather Gather>
void bufferWriter(const uint8_t* pixels, uint16_t count) {
    RunWriterState& s = writerState;
    constexpr uint32_t slots = Layout::Slots;
    const uint32_t column = s.column;
    if (count >= s.pixelsLeft || column + count > outputGeometry.logicalWidth) {
        splitRun<Layout, Replace, Gather>(pixels, count);
        return;
    }
    const uint32_t address = s.bufferAddress;
    const uint32_t slot = slotOfMask<Layout>(s.pixelMask);
    storeSpan<Layout, Replace, Gather>(pixels, count, slot, address, column == s.lineStartColumn);
    const uint32_t end = slot + count;
    s.bufferAddress = address + end / slots;
    s.pixelMask = maskOfSlot<Layout>(end % slots);
    s.column = column + count;
    s.pixelsLeft = static_cast<uint16_t>(s.pixelsLeft - count);
}

template <PixelGather Gather> RunWriter bufferWriterFor(bool blockMode, bool laterImage) {
    if (blockMode)
        return laterImage ? bufferWriter<BlockLayout, true, Gather>
                          : bufferWriter<BlockLayout, false, Gather>;
    return laterImage ? bufferWriter<PlaneLayout, true, Gather>
                      : bufferWriter<PlaneLayout, false, Gather>;
}

} // namespace

bool gatherAvailable(PixelGather gather) {
    switch (gather) {
    case PixelGather::Portable:
        return true;
    case PixelGather::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case PixelGather::Avx2:
        return gatherAvailable(PixelGather::Sse2) && planeGatherAvx2Built() &&
               machineHas(MachineFeature::Avx2);
    case PixelGather::Avx512:
        return gatherAvailable(PixelGather::Avx2) && gatherAvx512Built() &&
               machineHas(MachineFeature::Avx512);
    }
    return false;
}

PixelGather fastestGather() {
    static const PixelGather fastest = gatherAvailable(PixelGather::Avx512) ? PixelGather::Avx512
                                       : gatherAvailable(PixelGather::Avx2) ? PixelGather::Avx2
                                       : gatherAvailable(PixelGather::Sse2) ? PixelGather::Sse2
                                                                            : PixelGather::Portable;
    return fastest;
}

RunWriter chooseBufferWriter(bool blockMode, bool laterImage, PixelGather gather) {
    const bool wide = gather == PixelGather::Avx512 && gatherAvailable(gather);
    if (blockMode)
        spreadPatterns(wide);
#if defined(__SSE2__)
    if (wide)
        return bufferWriterFor<PixelGather::Avx512>(blockMode, laterImage);
    // Blocks gather from a table a pixel, which AVX2 does not speed up.
    if (gather == PixelGather::Avx2 && !blockMode && gatherAvailable(gather))
        return laterImage ? bufferWriter<PlaneLayout, true, PixelGather::Avx2>
                          : bufferWriter<PlaneLayout, false, PixelGather::Avx2>;
    if (gather != PixelGather::Portable)
        return bufferWriterFor<PixelGather::Sse2>(blockMode, laterImage);
#endif
    // Without SSE2 every gather is the portable one.
    return bufferWriterFor<PixelGather::Portable>(blockMode, laterImage);
}
