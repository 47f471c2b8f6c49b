// The screen's plane runs. Each line piece's pixels are staged at their
// slots in its bytes and gathered into plane bytes (with AVX-512 a piece
// that starts at a byte's first pixel is gathered straight from the run,
// which masked loads never read beyond); each byte's Bit Mask
// holds the pixels the piece stores (for a first image, not those of colour
// 0, which keep what the screen shows). The pieces of a run wait in a batch
// that goes out with Set/Reset off, each piece (and its doubled line) a
// plane at a time: the Map Mask on one plane, then one run of bytes, so
// that the adapter meets long runs under one register setting.
//
// The last stored pixel of every run is held back from the batch: the
// pixel-at-a-time writer leaves the latches holding that pixel's byte as it
// stood just before the pixel, and Set/Reset and the Bit Mask at its colour
// and mask. So the batch goes out without it, Set/Reset and the Map Mask
// are put back as that writer keeps them, and the one pixel is stored the
// way that writer stores every pixel: the adapter is left exactly as after
// that writer, register for register. The last batch and that pixel go to
// the adapter as one call, which works out only what the pixel leaves.
#include "raster/screen_runs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/display_adapter.h"
#include "raster/gather_avx512.h"
#include "raster/line_stepping.h"
#include "raster/plane_gather.h"
#include "raster/plane_gather_avx2.h"

namespace {

constexpr uint32_t PlaneCount = 4;
constexpr uint8_t AllPlanes = 0x0F;
constexpr uint8_t WholeByte = 0xFF;
constexpr uint32_t BitsPerByte = 8;
// A piece's rows in the batch: its four planes' bytes, PlaneRowBytes apart
// as the buffer's gathers store them, then each byte's Bit Mask.
constexpr uint32_t MaskRow = PlaneCount;
constexpr uint32_t PieceArea = (PlaneCount + 1) * PlaneRowBytes;
// A batch goes out once it holds this many pieces; it has room for one
// more, gathered before it is known whether a later pixel is stored.
constexpr uint32_t BatchPieces = 64;
// A line's screen pixels from slot 7 on, rounded up to whole groups of
// sixteen, which the SSE2 gather stores (the AVX-512 one's groups of 64
// stop at 640).
constexpr uint32_t StagedPixels = 640 + 32;

struct PlaneRunBatch {
    // each piece's area: its plane rows, then its Bit Masks (the pixels of
    // each byte that the piece stores)
    alignas(64) std::array<uint8_t, (BatchPieces + 1) * PieceArea> areas{};
    // each piece's offset in the video window of its first byte (0-38399)
    // and its bytes (1-80)
    std::array<PlaneRowRun, BatchPieces + 1> pieces{};
    // 0-BatchPieces + 1
    uint32_t pieceCount = 0;
    // this run has turned Set/Reset off and selected the Bit Mask
    bool bulkStarted = false;
    // the newest piece's pixels in the run, and its first one's slot in the
    // staged bytes (doubled pixels counted twice)
    const uint8_t* newestPixels = nullptr;
    uint32_t newestFirst = 0;
};
PlaneRunBatch batch;
// One piece's screen pixels (doubled ones twice) at their slots; what lies
// around them is left from earlier pieces, its bits outside every Bit Mask.
alignas(64) std::array<uint8_t, StagedPixels> staged{};

uint8_t* areaOf(uint32_t piece) {
    return batch.areas.data() + piece * PieceArea;
}

// Little-endian words of eight bytes: byte 0 in the low bits.
inline uint64_t loadWord(const uint8_t* at) {
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

inline void storeWord(uint8_t* at, uint64_t word) {
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(at, &word, sizeof word);
}

// The staged pixels' plane bytes into the area's rows: count pixels from
// the leftmost of its first byte on, the bytes beyond the last whole group
// of the gather left as they are.
template <PixelGather Gather>
void gatherRows(uint8_t* area, const uint8_t* pixels, uint32_t count) {
    if constexpr (Gather == PixelGather::Avx512) {
        // Whole groups of 64, whose words are stored whole (the staging has
        // room for them, and the rows for their bytes): a shorter group's
        // masked stores would hold up the loads of the rows that follow.
        storePlaneBytesAvx512(area, pixels, (count + 63) / 64 * 64);
        return;
    }
    uint32_t i = 0;
    if constexpr (Gather == PixelGather::Avx2) {
        const uint32_t groups = count / 32;
        storePlaneBytesAvx2(area, pixels, groups);
        i = 32 * groups;
    }
#if defined(__SSE2__)
    if constexpr (Gather != PixelGather::Portable) {
        for (; i < count; i += 16) {
            uint16_t planes[PlaneCount];
            gatherSixteenSse2(pixels + i, planes);
            for (uint32_t p = 0; p < PlaneCount; ++p)
                std::memcpy(area + PlaneRowBytes * p + i / 8, &planes[p], 2);
        }
        return;
    }
#endif
    for (; i < count; i += 8) {
        const uint32_t planes = gatherEight(pixels + i);
        for (uint32_t p = 0; p < PlaneCount; ++p)
            area[PlaneRowBytes * p + i / 8] = static_cast<uint8_t>(planes >> (BitsPerByte * p));
    }
}

// Each pixel twice, as the screen shows a doubled one. Groups of sixteen,
// eight and four pixels, the last one laid over pixels already doubled
// (which it doubles again the same), not a pixel at a time: a piece that
// starts inside a byte is most often a short one.
template <PixelGather Gather>
void stageDoubled(uint8_t* to, const uint8_t* pixels, uint32_t count) {
#if defined(__SSE2__)
    if constexpr (Gather != PixelGather::Portable) {
        const auto sixteen = [to, pixels](uint32_t i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i), _mm_unpacklo_epi8(v, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i + 16), _mm_unpackhi_epi8(v, v));
        };
        const auto eight = [to, pixels](uint32_t i) {
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i), _mm_unpacklo_epi8(v, v));
        };
        const auto four = [to, pixels](uint32_t i) {
            uint32_t word = 0;
            std::memcpy(&word, pixels + i, sizeof word);
            const __m128i v = _mm_cvtsi32_si128(static_cast<int>(word));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 2 * i), _mm_unpacklo_epi8(v, v));
        };
        if (count >= 16) {
            uint32_t i = 0;
            for (; i + 16 <= count; i += 16)
                sixteen(i);
            if (i < count)
                sixteen(count - 16);
        } else if (count >= 8) {
            eight(0);
            eight(count - 8);
        } else if (count >= 4) {
            four(0);
            four(count - 4);
        } else {
            for (uint32_t i = 0; i < count; ++i) {
                to[2 * i] = pixels[i];
                to[2 * i + 1] = pixels[i];
            }
        }
        return;
    }
#endif
    for (uint32_t i = 0; i < count; ++i) {
        to[2 * i] = pixels[i];
        to[2 * i + 1] = pixels[i];
    }
}

// Gathers the piece after the batch's last: count pixels (all inside the
// logical width), the first at slot of its byte. Keeps it, and says so,
// when it stores any pixel.
template <bool SkipColourZero, bool DoublePixels, PixelGather Gather>
bool stagePiece(const uint8_t* pixels, uint32_t count, uint32_t slot, uint16_t address) {
    PlaneRunBatch& b = batch;
    const uint32_t first = DoublePixels ? 2 * slot : slot;
    const uint32_t end = first + (DoublePixels ? 2 * count : count);
    const uint32_t bytes = (end + BitsPerByte - 1) / BitsPerByte;
    uint8_t* const area = areaOf(b.pieceCount);
    uint8_t* const masks = area + MaskRow * PlaneRowBytes;
    // the masks hold each byte's pixels of a colour other than 0 already
    bool colouredMasks = false;
    if (Gather == PixelGather::Avx512 && first == 0) {
        // Masked loads read nothing beyond the run: no staging needed.
        if constexpr (DoublePixels) {
            storeDoubledPlaneBytesAvx512(area, pixels, count, SkipColourZero ? masks : nullptr);
            colouredMasks = SkipColourZero;
        } else {
            storePlaneBytesAvx512(area, pixels, count);
        }
    } else {
        if constexpr (DoublePixels)
            stageDoubled<Gather>(staged.data() + first, pixels, count);
        else
            std::memcpy(staged.data() + first, pixels, count);
        gatherRows<Gather>(area, staged.data(), BitsPerByte * bytes);
    }

    // Whole words, as the gathers store the rows and the adapter reads
    // rows and masks: a word loaded from smaller stores would wait for
    // them. Bytes beyond the piece's last are 0.
    const uint32_t words = (bytes + 7) / 8;
    uint64_t any = 0;
    for (uint32_t w = 0; w < words; ++w) {
        uint64_t mask = ~uint64_t{0};
        if constexpr (SkipColourZero) {
            // A pixel of colour 0 has no plane bit set.
            mask = colouredMasks ? loadWord(masks + 8 * w)
                                 : loadWord(area + 8 * w) | loadWord(area + PlaneRowBytes + 8 * w) |
                                       loadWord(area + 2 * PlaneRowBytes + 8 * w) |
                                       loadWord(area + 3 * PlaneRowBytes + 8 * w);
        }
        if (w == 0)
            mask &= ~uint64_t{0} << BitsPerByte | (WholeByte >> first);
        if (w == words - 1) {
            // The last byte's pixels up to the end, nothing after it.
            const uint32_t lastByte = (bytes - 1) % 8;
            const auto lastMask = static_cast<uint8_t>(WholeByte << (BitsPerByte * bytes - end));
            const uint64_t before = (uint64_t{1} << (BitsPerByte * lastByte)) - 1;
            mask &= before | uint64_t{lastMask} << (BitsPerByte * lastByte);
        }
        storeWord(masks + 8 * w, mask);
        any |= mask;
    }
    if (any == 0)
        return false;
    b.newestPixels = pixels;
    b.newestFirst = first;
    b.pieces[b.pieceCount++] = PlaneRowRun{address, static_cast<uint16_t>(bytes)};
    return true;
}

// The first pieces of the batch, as the adapter takes them.
PlaneRowBlock blockOf(uint32_t pieceCount, uint32_t lines) {
    PlaneRunBatch& b = batch;
    PlaneRowBlock block;
    block.runs = b.pieces.data();
    block.runCount = pieceCount;
    block.lines = lines;
    block.lineStride = BytesPerScreenLine;
    block.areas = b.areas.data();
    block.areaStride = PieceArea;
    block.rowStride = PlaneRowBytes;
    block.maskOffset = PlaneRowBytes * MaskRow;
    return block;
}

// The first pieces of the batch, each a plane at a time.
template <bool DoubleLines> void writePieces(uint32_t pieceCount) {
    PlaneRunBatch& b = batch;
    if (!b.bulkStarted) {
        writeIndexed(GraphicsIndexPort, EnableSetResetIndex, 0);
        outByte(GraphicsIndexPort, BitMaskIndex);
        b.bulkStarted = true;
    }
    rewritePlaneRowBlock(blockOf(pieceCount, DoubleLines ? 2 : 1));
}

// A later piece stores a pixel, so every piece before it goes out whole;
// it moves to the front of the emptied batch.
template <bool DoubleLines> void writeAllButNewest() {
    PlaneRunBatch& b = batch;
    writePieces<DoubleLines>(b.pieceCount - 1);
    std::memcpy(areaOf(0), areaOf(b.pieceCount - 1), PieceArea);
    b.pieces[0] = b.pieces[b.pieceCount - 1];
    b.pieceCount = 1;
}

struct HeldPixel {
    uint16_t address = 0;
    // its bit (or doubled pair) in the byte
    uint8_t mask = 0;
    // 0-15
    uint8_t colour = 0;
};

// Takes the last stored pixel out of the batch's last piece: the rightmost
// pixel of its last byte with any, its colour the run's pixel there (the
// plane bits of a pixel are the bits of its value that reach the planes).
template <bool DoublePixels> HeldPixel holdBackLastPixel() {
    PlaneRunBatch& b = batch;
    PlaneRowRun& piece = b.pieces[b.pieceCount - 1];
    uint8_t* const masks = areaOf(b.pieceCount - 1) + PlaneRowBytes * MaskRow;
    // Whole words, as stagePiece stored them; some byte of the piece has a
    // pixel.
    uint32_t word = (piece.count - 1U) / 8;
    uint64_t bits = loadWord(masks + 8 * word);
    while (bits == 0)
        bits = loadWord(masks + 8 * --word);
    const uint32_t highest = 63 - static_cast<uint32_t>(std::countl_zero(bits));
    const uint32_t j = 8 * word + highest / 8;
    const auto mask = static_cast<uint8_t>(bits >> (highest & ~7U));
    const auto bit = static_cast<uint32_t>(std::countr_zero(mask));
    HeldPixel held;
    held.address = static_cast<uint16_t>(piece.offset + j);
    held.mask = static_cast<uint8_t>(DoublePixels ? 3U << (bit & ~1U) : 1U << bit);
    const uint32_t slot = BitsPerByte * j + BitsPerByte - 1 - bit;
    held.colour = static_cast<uint8_t>(
        b.newestPixels[(slot - b.newestFirst) / (DoublePixels ? 2 : 1)] & AllPlanes);
    masks[j] = static_cast<uint8_t>(mask & ~held.mask);
    // Bytes after it store nothing.
    piece.count = static_cast<uint16_t>(j + 1);
    return held;
}

bool storesAny(uint32_t piece) {
    const uint8_t* const masks = areaOf(piece) + PlaneRowBytes * MaskRow;
    return std::any_of(masks, masks + batch.pieces[piece].count, [](uint8_t m) { return m != 0; });
}

template <bool DoubleLines, bool DoublePixels> void finishRun() {
    PlaneRunBatch& b = batch;
    const uint8_t setResetColour = writerState.setResetColour;
    const HeldPixel last = holdBackLastPixel<DoublePixels>();
    // As the pixel-at-a-time writer stores a pixel, after Set/Reset and the
    // Map Mask are put back on every plane where the bulk turned them off:
    // Set/Reset loaded when the colour changes (the bulk never wrote it, so
    // it still holds setResetColour), the Bit Mask, and a read and a write
    // of each screen line the pixel covers.
    SetResetPixel pixel;
    pixel.loadColour = last.colour != setResetColour;
    pixel.colour = last.colour;
    pixel.bitMask = last.mask;
    pixel.offset = last.address;
    constexpr uint32_t lines = DoubleLines ? 2 : 1;
    if (b.pieceCount > 1 || storesAny(0)) {
        rewritePlaneRowBlockThenPixel(blockOf(b.pieceCount, lines), !b.bulkStarted, pixel);
    } else {
        pixel.setUp = b.bulkStarted;
        storeSetResetPixel(pixel, lines, BytesPerScreenLine);
    }
    writerState.setResetColour = last.colour;
}

// Walks the run line piece by line piece as the pixel-at-a-time writer does
// (the same mask, address, column and line after), staging the pieces.
template <bool SkipColourZero, bool DoubleLines, bool DoublePixels, PixelGather Gather>
void planeRunWriter(const uint8_t* pixels, uint16_t count) {
    RunWriterState& s = writerState;
    PlaneRunBatch& b = batch;
    const uint32_t width = outputGeometry.logicalWidth;
    constexpr uint32_t slots = DoublePixels ? 4 : 8;
    constexpr uint32_t step = BitsPerByte / slots;
    constexpr uint8_t restart = DoublePixels ? 0xC0 : 0x80;
    b.pieceCount = 0;
    b.bulkStarted = false;
    bool full = false;
    uint32_t left = count;
    while (left != 0) {
        const uint32_t column = s.column;
        const uint32_t pixelsLeft = s.pixelsLeft;
        const uint32_t take = std::min(left, pixelsLeft);
        const uint32_t slot =
            (BitsPerByte - 1 - static_cast<uint32_t>(std::countr_zero(s.pixelMask))) / step;
        if (column < width && stagePiece<SkipColourZero, DoublePixels, Gather>(
                                  pixels, std::min(take, width - column), slot, s.screenAddress)) {
            if (full)
                writeAllButNewest<DoubleLines>();
            full = b.pieceCount == BatchPieces;
        }
        const uint32_t end = slot + take;
        s.screenAddress = static_cast<uint16_t>(s.screenAddress + end / slots);
        s.pixelMask = static_cast<uint8_t>(restart >> (step * (end % slots)));
        s.column = column + take;
        s.pixelsLeft = static_cast<uint16_t>(pixelsLeft - take);
        pixels += take;
        left -= take;
        if (s.pixelsLeft == 0)
            advanceBufferLine();
    }
    if (b.pieceCount != 0)
        finishRun<DoubleLines, DoublePixels>();
}

template <PixelGather Gather>
constexpr RunWriter PlaneRunWriters[8] = {
    planeRunWriter<false, false, false, Gather>, planeRunWriter<false, false, true, Gather>,
    planeRunWriter<false, true, false, Gather>,  planeRunWriter<false, true, true, Gather>,
    planeRunWriter<true, false, false, Gather>,  planeRunWriter<true, false, true, Gather>,
    planeRunWriter<true, true, false, Gather>,   planeRunWriter<true, true, true, Gather>,
};

} // namespace

ScreenStore screenStore = ScreenStore::PlaneRuns;
PixelGather screenGather = fastestGather();

RunWriter choosePlaneRunWriter(bool skipColourZero, bool doubleLines, bool doublePixels,
                               PixelGather gather) {
    // Indexed by skip colour 0, doubled lines, doubled pixels (bits 2, 1, 0).
    const size_t switches =
        (skipColourZero ? 4U : 0U) | (doubleLines ? 2U : 0U) | (doublePixels ? 1U : 0U);
    if (!gatherAvailable(gather))
        gather = PixelGather::Portable;
    switch (gather) {
#if defined(__SSE2__)
    case PixelGather::Avx512:
        return PlaneRunWriters<PixelGather::Avx512>[switches];
    case PixelGather::Avx2:
        return PlaneRunWriters<PixelGather::Avx2>[switches];
    case PixelGather::Sse2:
        return PlaneRunWriters<PixelGather::Sse2>[switches];
#endif
    default:
        return PlaneRunWriters<PixelGather::Portable>[switches];
    }
}
