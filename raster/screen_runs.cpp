// The screen's plane runs. Each line piece's pixels are staged at their
// slots in its bytes and gathered into plane bytes; each byte's Bit Mask
// holds the pixels the piece stores (for a first image, not those of colour
// 0, which keep what the screen shows). The pieces of a run wait in a batch
// that goes out a plane at a time: Set/Reset off, the Map Mask on one plane,
// one run of bytes a piece (and another for its doubled line), so that the
// adapter meets long runs under one register setting.
//
// The last stored pixel of every run is held back from the batch: the
// pixel-at-a-time writer leaves the latches holding that pixel's byte as it
// stood just before the pixel, and Set/Reset and the Bit Mask at its colour
// and mask. So the batch goes out without it, Set/Reset and the Map Mask
// are put back as that writer keeps them, and the one pixel is stored the
// way that writer stores every pixel: the adapter is left exactly as after
// that writer, register for register.
#include "raster/screen_runs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/display_adapter.h"
#include "raster/plane_gather.h"
#include "raster/line_stepping.h"

namespace {

constexpr ScreenStore FastestStore =
#if defined(__SSE2__)
    ScreenStore::PlaneRunsSse2;
#else
    ScreenStore::PlaneRunsPortable;
#endif

constexpr uint32_t PlaneCount = 4;
constexpr uint8_t AllPlanes = 0x0F;
constexpr uint8_t PlaneBits = 0x0F;
constexpr uint8_t WholeByte = 0xFF;
constexpr uint32_t BitsPerByte = 8;
// A line's bytes in one plane: the most one piece stores.
constexpr uint32_t MaxPieceBytes = BytesPerScreenLine;
// A batch goes out once another piece might not fit in this many bytes a
// plane, or once it holds this many pieces; it has room for one piece more,
// gathered before it is known whether a later pixel is stored.
constexpr uint32_t BatchBytes = 4096;
constexpr uint32_t BatchPieces = 256;
// The gathers store whole groups of sixteen pixels, up to four bytes beyond
// a piece's last.
constexpr uint32_t GatherSlack = 16;
constexpr uint32_t BatchCapacity = BatchBytes + MaxPieceBytes + GatherSlack;
// The pixels of a 640-pixel line, rounded up to whole groups of sixteen.
constexpr uint32_t StagedPixels = 640 + GatherSlack;

// Each bit of a byte doubled: bit k to bits 2k + 1 and 2k, so that a byte
// of eight doubled pixels becomes two screen bytes, the first the high one.
constexpr std::array<uint16_t, 256> DoubledBits = [] {
    std::array<uint16_t, 256> table{};
    for (uint32_t v = 0; v < 256; ++v)
        for (uint32_t k = 0; k < BitsPerByte; ++k)
            if ((v >> k) & 1U)
                table[v] = static_cast<uint16_t>(table[v] | 3U << (2 * k));
    return table;
}();

struct Piece {
    // offset in the video window of the piece's first byte, 0-38399
    uint16_t address = 0;
    // where its bytes start in the batch's rows, 0-BatchBytes
    uint16_t start = 0;
    // 1-80
    uint16_t bytes = 0;
};

struct PlaneRunBatch {
    // each piece's bytes of plane p, piece after piece
    std::array<std::array<uint8_t, BatchCapacity>, PlaneCount> planes{};
    // each byte's Bit Mask: the pixels of it that the piece stores
    std::array<uint8_t, BatchCapacity> masks{};
    std::array<Piece, BatchPieces + 1> pieces{};
    // 0-BatchPieces + 1
    uint32_t pieceCount = 0;
    // bytes of each row the pieces fill, 0-BatchCapacity
    uint32_t used = 0;
    // this run has turned Set/Reset off and selected the Bit Mask
    bool bulkStarted = false;
};
PlaneRunBatch batch;
// One piece's pixels at their slots, zero around them.
alignas(16) std::array<uint8_t, StagedPixels> staged{};

// Eight pixels' plane bytes into the rows at byte j (doubled pixels: the
// two screen bytes at j and j + 1).
template <bool DoublePixels>
inline void storeGathered(uint32_t planes, uint8_t* const (&rows)[PlaneCount], uint32_t j) {
    for (uint32_t p = 0; p < PlaneCount; ++p) {
        const auto bits = static_cast<uint8_t>(planes >> (BitsPerByte * p));
        if constexpr (DoublePixels) {
            const uint16_t doubled = DoubledBits[bits];
            rows[p][j] = static_cast<uint8_t>(doubled >> BitsPerByte);
            rows[p][j + 1] = static_cast<uint8_t>(doubled);
        } else {
            rows[p][j] = bits;
        }
    }
}

#if defined(__SSE2__)
// Sixteen screen pixels' two plane bytes into the rows at byte j.
inline void storeSixteenSse2(__m128i pixels, uint8_t* const (&rows)[PlaneCount], uint32_t j) {
    uint16_t planes[PlaneCount];
    gatherSixteenSse2(pixels, planes);
    for (uint32_t p = 0; p < PlaneCount; ++p)
        std::memcpy(rows[p] + j, &planes[p], 2);
}
#endif

// Gathers the piece at the batch's end: count pixels (all inside the
// logical width), the first at slot of its byte. Keeps it, and says so,
// when it stores any pixel. The staged pixels around the piece's are left
// as they are: their bits fall outside every Bit Mask.
template <bool SkipColourZero, bool DoublePixels, bool Sse2>
bool stagePiece(const uint8_t* pixels, uint32_t count, uint32_t slot, uint16_t address) {
    PlaneRunBatch& b = batch;
    constexpr uint32_t slots = DoublePixels ? 4 : 8;
    constexpr uint32_t slotBits = BitsPerByte / slots;
    const uint32_t bytes = (slot + count + slots - 1) / slots;
    const uint32_t span = (bytes * slots + GatherSlack - 1) / GatherSlack * GatherSlack;
    std::memcpy(staged.data() + slot, pixels, count);

    const uint32_t start = b.used;
    uint8_t* const rows[PlaneCount] = {b.planes[0].data() + start, b.planes[1].data() + start,
                                       b.planes[2].data() + start, b.planes[3].data() + start};
    constexpr uint32_t bytesOfEight = DoublePixels ? 2 : 1;
    for (uint32_t i = 0, j = 0; i < span; i += 16, j += 2 * bytesOfEight) {
#if defined(__SSE2__)
        if constexpr (Sse2) {
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(staged.data() + i));
            if constexpr (DoublePixels) {
                // Each pixel twice: thirty-two screen pixels.
                storeSixteenSse2(_mm_unpacklo_epi8(v, v), rows, j);
                storeSixteenSse2(_mm_unpackhi_epi8(v, v), rows, j + 2);
            } else {
                storeSixteenSse2(v, rows, j);
            }
            continue;
        }
#endif
        storeGathered<DoublePixels>(gatherEight(staged.data() + i), rows, j);
        storeGathered<DoublePixels>(gatherEight(staged.data() + i + 8), rows, j + bytesOfEight);
    }

    uint8_t* const masks = b.masks.data() + start;
    std::memset(masks, WholeByte, bytes);
    masks[0] &= static_cast<uint8_t>(WholeByte >> (slot * slotBits));
    masks[bytes - 1] &=
        static_cast<uint8_t>(WholeByte << (BitsPerByte * bytes - (slot + count) * slotBits));
    if constexpr (SkipColourZero) {
        uint8_t any = 0;
        for (uint32_t j = 0; j < bytes; ++j) {
            // A pixel of colour 0 has no plane bit set.
            masks[j] &= static_cast<uint8_t>(rows[0][j] | rows[1][j] | rows[2][j] | rows[3][j]);
            any |= masks[j];
        }
        if (any == 0)
            return false;
    }
    b.pieces[b.pieceCount++] = Piece{address, static_cast<uint16_t>(start),
                                     static_cast<uint16_t>(bytes)};
    b.used += bytes;
    return true;
}

// The first pieces of the batch, a plane at a time.
template <bool DoubleLines> void writePieces(uint32_t pieceCount) {
    PlaneRunBatch& b = batch;
    if (!b.bulkStarted) {
        writeIndexed(GraphicsIndexPort, EnableSetResetIndex, 0);
        outByte(GraphicsIndexPort, BitMaskIndex);
        b.bulkStarted = true;
    }
    for (uint32_t p = 0; p < PlaneCount; ++p) {
        writeIndexed(SequencerIndexPort, MapMaskIndex, static_cast<uint8_t>(1U << p));
        const uint8_t* const row = b.planes[p].data();
        for (uint32_t k = 0; k < pieceCount; ++k) {
            const Piece& piece = b.pieces[k];
            rewriteVideoRun(piece.address, row + piece.start, b.masks.data() + piece.start,
                            piece.bytes);
            if constexpr (DoubleLines)
                rewriteVideoRun(static_cast<uint16_t>(piece.address + BytesPerScreenLine),
                                row + piece.start, b.masks.data() + piece.start, piece.bytes);
        }
    }
}

// A later piece stores a pixel, so every piece before it goes out whole;
// it moves to the front of the emptied batch.
template <bool DoubleLines> void writeAllButNewest() {
    PlaneRunBatch& b = batch;
    writePieces<DoubleLines>(b.pieceCount - 1);
    Piece newest = b.pieces[b.pieceCount - 1];
    for (uint32_t p = 0; p < PlaneCount; ++p)
        std::memmove(b.planes[p].data(), b.planes[p].data() + newest.start, newest.bytes);
    std::memmove(b.masks.data(), b.masks.data() + newest.start, newest.bytes);
    newest.start = 0;
    b.pieces[0] = newest;
    b.pieceCount = 1;
    b.used = newest.bytes;
}

struct HeldPixel {
    uint16_t address = 0;
    // its bit (or doubled pair) in the byte
    uint8_t mask = 0;
    // 0-15
    uint8_t colour = 0;
};

// Takes the last stored pixel out of the batch's last piece.
template <bool DoublePixels> HeldPixel holdBackLastPixel() {
    PlaneRunBatch& b = batch;
    Piece& piece = b.pieces[b.pieceCount - 1];
    uint8_t* const masks = b.masks.data() + piece.start;
    uint32_t j = piece.bytes - 1;
    while (masks[j] == 0)
        --j;
    const auto bit = static_cast<uint32_t>(std::countr_zero(masks[j]));
    HeldPixel held;
    held.address = static_cast<uint16_t>(piece.address + j);
    held.mask = static_cast<uint8_t>(DoublePixels ? 3U << (bit & ~1U) : 1U << bit);
    for (uint32_t p = 0; p < PlaneCount; ++p)
        if ((b.planes[p][piece.start + j] >> bit) & 1U)
            held.colour = static_cast<uint8_t>(held.colour | 1U << p);
    masks[j] = static_cast<uint8_t>(masks[j] & ~held.mask);
    // Bytes after it store nothing.
    piece.bytes = static_cast<uint16_t>(j + 1);
    return held;
}

bool storesAny(const Piece& piece) {
    const uint8_t* const masks = batch.masks.data() + piece.start;
    return std::any_of(masks, masks + piece.bytes, [](uint8_t m) { return m != 0; });
}

// As the pixel-at-a-time writer stores a pixel: Set/Reset loaded when the
// colour changes (the Bit Mask then selected again), the Bit Mask, and a
// read (loading the latches) and a write of each screen line it covers.
template <bool DoubleLines> void storeLikeOnePixel(const HeldPixel& pixel, uint8_t& setResetColour) {
    if (pixel.colour != setResetColour) {
        outByte(GraphicsIndexPort, SetResetIndex);
        outByte(GraphicsDataPort, pixel.colour);
        outByte(GraphicsIndexPort, BitMaskIndex);
        setResetColour = pixel.colour;
    }
    outByte(GraphicsDataPort, pixel.mask);
    (void)readVideoByte(pixel.address);
    writeVideoByte(pixel.address, WholeByte);
    if constexpr (DoubleLines) {
        const auto below = static_cast<uint16_t>(pixel.address + BytesPerScreenLine);
        (void)readVideoByte(below);
        writeVideoByte(below, WholeByte);
    }
}

template <bool DoubleLines, bool DoublePixels> void finishRun() {
    PlaneRunBatch& b = batch;
    uint8_t setResetColour = writerState.setResetColour;
    const HeldPixel last = holdBackLastPixel<DoublePixels>();
    if (b.pieceCount > 1 || storesAny(b.pieces[0]))
        writePieces<DoubleLines>(b.pieceCount);
    if (b.bulkStarted) {
        writeIndexed(GraphicsIndexPort, EnableSetResetIndex, AllPlanes);
        writeIndexed(SequencerIndexPort, MapMaskIndex, AllPlanes);
        // Set/Reset now holds what the Graphics Controller's index left.
        setResetColour = NoSetResetColour;
    }
    storeLikeOnePixel<DoubleLines>(last, setResetColour);
    writerState.setResetColour = setResetColour;
}

// Walks the run line piece by line piece as the pixel-at-a-time writer does
// (the same mask, address, column and line after), staging the pieces.
template <bool SkipColourZero, bool DoubleLines, bool DoublePixels, bool Sse2>
void planeRunWriter(const uint8_t* pixels, uint16_t count) {
    RunWriterState& s = writerState;
    PlaneRunBatch& b = batch;
    const uint32_t width = outputGeometry.logicalWidth;
    constexpr uint32_t slots = DoublePixels ? 4 : 8;
    constexpr uint32_t step = BitsPerByte / slots;
    constexpr uint8_t restart = DoublePixels ? 0xC0 : 0x80;
    b.pieceCount = 0;
    b.used = 0;
    b.bulkStarted = false;
    bool full = false;
    uint32_t left = count;
    while (left != 0) {
        const uint32_t column = s.column;
        const uint32_t pixelsLeft = s.pixelsLeft;
        const uint32_t take = std::min(left, pixelsLeft);
        const uint32_t slot = (BitsPerByte - 1 - static_cast<uint32_t>(std::countr_zero(s.pixelMask))) / step;
        if (column < width &&
            stagePiece<SkipColourZero, DoublePixels, Sse2>(pixels, std::min(take, width - column),
                                                           slot, s.screenAddress)) {
            if (full)
                writeAllButNewest<DoubleLines>();
            full = b.used > BatchBytes - MaxPieceBytes || b.pieceCount == BatchPieces;
        }
        const uint32_t end = slot + take;
        s.screenAddress = static_cast<uint16_t>(s.screenAddress + end / slots);
        s.pixelMask = static_cast<uint8_t>(restart >> (step * (end % slots)));
        s.column = column + take;
        s.pixelsLeft = static_cast<uint16_t>(pixelsLeft - take);
        pixels += take;
        left -= take;
        if (s.pixelsLeft == 0)
            advanceLine();
    }
    if (b.pieceCount != 0)
        finishRun<DoubleLines, DoublePixels>();
}

template <bool Sse2> constexpr RunWriter PlaneRunWriters[8] = {
    planeRunWriter<false, false, false, Sse2>, planeRunWriter<false, false, true, Sse2>,
    planeRunWriter<false, true, false, Sse2>,  planeRunWriter<false, true, true, Sse2>,
    planeRunWriter<true, false, false, Sse2>,  planeRunWriter<true, false, true, Sse2>,
    planeRunWriter<true, true, false, Sse2>,   planeRunWriter<true, true, true, Sse2>,
};

} // namespace

ScreenStore screenStore = FastestStore;

ScreenStore fastestScreenStore() {
    return FastestStore;
}

bool screenStoreAvailable(ScreenStore store) {
#if defined(__SSE2__)
    (void)store;
    return true;
#else
    return store != ScreenStore::PlaneRunsSse2;
#endif
}

RunWriter choosePlaneRunWriter(bool skipColourZero, bool doubleLines, bool doublePixels,
                               ScreenStore store) {
    // Indexed by skip colour 0, doubled lines, doubled pixels (bits 2, 1, 0).
    const size_t switches =
        (skipColourZero ? 4U : 0U) | (doubleLines ? 2U : 0U) | (doublePixels ? 1U : 0U);
#if defined(__SSE2__)
    if (store == ScreenStore::PlaneRunsSse2)
        return PlaneRunWriters<true>[switches];
#endif
    (void)store;
    return PlaneRunWriters<false>[switches];
}
