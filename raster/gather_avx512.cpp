// Built with AVX-512 and GFNI enabled (this file alone), so that nothing of
// it runs on a machine without: the writers call in only after asking.
#include "raster/gather_avx512.h"

#include <array>
#include <cstdint>

#include "raster/image_output.h"

#if defined(__AVX512VBMI__) && defined(__AVX512BW__) && defined(__GFNI__)
// GCC 12's AVX-512 intrinsics start their results from an undefined register
// value, which its own flow analysis then takes for an uninitialised read.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#endif

BlockPatternHalves blockPatternHalves;

#if defined(__AVX512VBMI__) && defined(__AVX512BW__) && defined(__GFNI__)

bool gatherAvx512Built() {
    return true;
}

namespace {

// The first 64 values' halves side by side, the left one the low byte:
// word v is bytes 2v and 2v + 1 of the halves as rowsOf interleaves them.
alignas(64) uint16_t blockPatternWords[64];

// Byte 2p the left half of pixel p, byte 2p + 1 its right half: each eight
// bytes are then one byte of every row, in the order of its bits.
alignas(64) constexpr uint8_t Interleave[64] = {
    0,  64, 1,  65, 2,  66, 3,  67, 4,  68, 5,  69, 6,  70, 7,  71, 8,  72, 9,  73, 10, 74,
    11, 75, 12, 76, 13, 77, 14, 78, 15, 79, 16, 80, 17, 81, 18, 82, 19, 83, 20, 84, 21, 85,
    22, 86, 23, 87, 24, 88, 25, 89, 26, 90, 27, 91, 28, 92, 29, 93, 30, 94, 31, 95};
// After the bit transpose byte k of word j is row k's byte j: gathered so
// that word k is row k's eight bytes.
alignas(64) constexpr uint8_t RowsTogether[64] = {
    0,  8,  16, 24, 32, 40, 48, 56, 1,  9,  17, 25, 33, 41, 49, 57, 2,  10, 18, 26, 34, 42,
    50, 58, 3,  11, 19, 27, 35, 43, 51, 59, 4,  12, 20, 28, 36, 44, 52, 60, 5,  13, 21, 29,
    37, 45, 53, 61, 6,  14, 22, 30, 38, 46, 54, 62, 7,  15, 23, 31, 39, 47, 55, 63};

// Each word taken as a bit matrix and turned over: byte k of the result
// holds bit k of each of the word's bytes, byte 0's in bit 7, byte 1's in
// bit 6, and so on (the affine product of byte 1 << k with the word as its
// matrix).
inline __m512i transposeBits(__m512i words) {
    const __m512i pickBit = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ull));
    return _mm512_gf2p8affine_epi64_epi8(pickBit, words, 0);
}

// The bit transpose of 32 pixel positions' blocks' halves (left, right,
// left, ...: byte 8j + k row k's byte j); positions outside placed give none. The tables are read
// where they are used, as memory operands of the permutes, not held in registers across the calls
// (which only spilled them).
inline __m512i transposedBlocksOf(__m256i pixels, __mmask32 placed) {
    if (_mm256_test_epi8_mask(pixels, _mm256_set1_epi8(static_cast<char>(0xC0))) == 0) {
        // Values below 64 (every picture of up to 64 colours): each
        // pixel's two halves in one word, looked up in one permute.
        const auto* words = reinterpret_cast<const __m512i*>(blockPatternWords);
        return transposeBits(_mm512_maskz_permutex2var_epi16(placed, _mm512_load_si512(words),
                                                             _mm512_cvtepu8_epi16(pixels),
                                                             _mm512_load_si512(words + 1)));
    }
    const auto* left = reinterpret_cast<const __m512i*>(blockPatternHalves.left);
    const auto* right = reinterpret_cast<const __m512i*>(blockPatternHalves.right);
    const __m512i index = _mm512_zextsi256_si512(pixels);
    __m512i lefts =
        _mm512_permutex2var_epi8(_mm512_load_si512(left), index, _mm512_load_si512(left + 1));
    __m512i rights =
        _mm512_permutex2var_epi8(_mm512_load_si512(right), index, _mm512_load_si512(right + 1));
    // Values 128-255 from the upper two tables; a picture of few colours
    // (most small ones) has none, and skips them.
    const __mmask64 upper = _mm512_movepi8_mask(index);
    if (upper != 0) {
        lefts = _mm512_mask_blend_epi8(upper, lefts,
                                       _mm512_permutex2var_epi8(_mm512_load_si512(left + 2), index,
                                                                _mm512_load_si512(left + 3)));
        rights =
            _mm512_mask_blend_epi8(upper, rights,
                                   _mm512_permutex2var_epi8(_mm512_load_si512(right + 2), index,
                                                            _mm512_load_si512(right + 3)));
    }
    return transposeBits(_mm512_permutex2var_epi8(_mm512_maskz_mov_epi8(placed, lefts),
                                                  _mm512_load_si512(Interleave),
                                                  _mm512_maskz_mov_epi8(placed, rights)));
}

// The rows of 32 pixel positions' blocks, word k row k's eight bytes.
inline __m512i rowsOf(__m256i pixels, __mmask32 placed) {
    return _mm512_permutexvar_epi8(_mm512_load_si512(RowsTogether),
                                   transposedBlocksOf(pixels, placed));
}

// Two transposed groups of 32 positions side by side: lane r of the result
// row First + r's sixteen bytes, the first group's eight, then the second's.
template <uint32_t FirstRow> constexpr std::array<uint8_t, 64> rowsOfTwoGroups() {
    std::array<uint8_t, 64> index{};
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t j = 0; j < 16; ++j)
            index[16 * r + j] = static_cast<uint8_t>((j < 8 ? 0 : 64) + 8 * (j % 8) + FirstRow + r);
    return index;
}
alignas(64) constexpr std::array<uint8_t, 64> UpperRowsOfTwo = rowsOfTwoGroups<0>();
alignas(64) constexpr std::array<uint8_t, 64> LowerRowsOfTwo = rowsOfTwoGroups<4>();

// Rows row and row + 1, the low and high halves of two.
inline void storeRowPair(uint8_t* at, uint32_t row, __m128i two) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + PlaneRowBytes * row), two);
    _mm_storeh_pi(reinterpret_cast<__m64*>(at + PlaneRowBytes * (row + 1)), _mm_castsi128_ps(two));
}

// The same for the first bytes of each row that bytes marks.
inline void storeRowPairPart(uint8_t* at, uint32_t row, __m128i two, __mmask16 bytes) {
    _mm_mask_storeu_epi8(at + PlaneRowBytes * row, bytes, two);
    // The upper half lands eight bytes on: its bytes from the next row's start.
    _mm_mask_storeu_epi8(at + PlaneRowBytes * (row + 1) - 8, static_cast<__mmask16>(bytes << 8),
                         two);
}

// The four plane rows of 64 pixels, row p's eight bytes in word p: each
// eight pixels turned over give their four plane bytes (bits 4-7 reach no
// plane), gathered row by row.
inline __m256i planeRowsOf(__m512i pixels) {
    return _mm512_castsi512_si256(
        _mm512_permutexvar_epi8(_mm512_load_si512(RowsTogether), transposeBits(pixels)));
}

} // namespace

void spreadPatternsAvx512(const uint16_t* patterns, uint64_t* blockRows, uint32_t first,
                          uint32_t end) {
    // A pattern's two bytes are bytes 0 and 1 of a word: turned over, byte k
    // holds bit k of the first in bit 7 and of the second in bit 6.
    for (uint32_t v = first; v < end; v += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(patterns + v));
        _mm512_storeu_si512(blockRows + v, transposeBits(_mm512_cvtepu16_epi64(eight)));
    }
    // Even bytes the left halves, odd bytes the right ones.
    alignas(64) static constexpr uint8_t Apart[64] = {
        0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42,
        44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 1,  3,  5,  7,  9,  11, 13, 15, 17, 19, 21, 23,
        25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 61, 63};
    const __m512i apart = _mm512_load_si512(Apart);
    for (uint32_t v = first; v < end; v += 32) {
        const __m512i both = _mm512_permutexvar_epi8(apart, _mm512_loadu_si512(patterns + v));
        _mm256_store_si256(reinterpret_cast<__m256i*>(blockPatternHalves.left + v),
                           _mm512_castsi512_si256(both));
        _mm256_store_si256(reinterpret_cast<__m256i*>(blockPatternHalves.right + v),
                           _mm512_extracti64x4_epi64(both, 1));
    }
    // The first 64 values' halves side by side, 32 words a permute (a loop of
    // 64 steps was the most of this function, which runs for every image).
    if (first >= 64)
        return;
    const __m512i left = _mm512_load_si512(blockPatternHalves.left);
    const __m512i right = _mm512_load_si512(blockPatternHalves.right);
    const __m512i interleave = _mm512_load_si512(Interleave);
    _mm512_store_si512(blockPatternWords, _mm512_permutex2var_epi8(left, interleave, right));
    _mm512_store_si512(
        blockPatternWords + 32,
        _mm512_permutex2var_epi8(left, _mm512_add_epi8(interleave, _mm512_set1_epi8(32)), right));
}

void storePlaneBytesAvx512(uint8_t* at, const uint8_t* pixels, uint32_t count) {
    const uint32_t total = count;
    for (; count >= 64; count -= 64, pixels += 64, at += 8) {
        const __m256i rows = planeRowsOf(_mm512_loadu_si512(pixels));
        storeRowPair(at, 0, _mm256_castsi256_si128(rows));
        storeRowPair(at, 2, _mm256_extracti32x4_epi32(rows, 1));
    }
    if (count != 0 && total > 64) {
        // As for the blocks: the last group ends with the run's last byte,
        // storing again the bytes before it that it overlaps.
        const uint32_t end = (count + 7) / 8 * 8;
        const auto placed = static_cast<__mmask64>(~uint64_t{0} >> (end - count));
        const __m256i rows = planeRowsOf(_mm512_maskz_loadu_epi8(placed, pixels + end - 64));
        storeRowPair(at + end / 8 - 8, 0, _mm256_castsi256_si128(rows));
        storeRowPair(at + end / 8 - 8, 2, _mm256_extracti32x4_epi32(rows, 1));
        return;
    }
    if (count != 0) {
        // As for the blocks: nothing read or written beyond the run.
        const auto placed = static_cast<__mmask64>((uint64_t{1} << count) - 1);
        const __m256i rows = planeRowsOf(_mm512_maskz_loadu_epi8(placed, pixels));
        const auto bytes = static_cast<__mmask16>((1u << ((count + 7) / 8)) - 1);
        storeRowPairPart(at, 0, _mm256_castsi256_si128(rows), bytes);
        storeRowPairPart(at, 2, _mm256_extracti32x4_epi32(rows, 1), bytes);
    }
}

namespace {

// What a replacing store of count pixels from slot on needs besides the
// pixels themselves, the same for every line of that slot and count: made
// once for the whole lines of a run, not again for each line.
struct BlockReplace {
    uint64_t taken;
    uint64_t placed;
    __m512i moveIndex;
    __m128i covered;
    __mmask16 bytes;
};

inline BlockReplace blockReplaceOf(uint32_t count, uint32_t slot) {
    BlockReplace r;
    // The pixels moved up to their positions; the positions before slot and
    // from slot + count on give no bits, and nothing beyond the run is read.
    r.taken = ~uint64_t{0} >> (64 - count);
    r.placed = r.taken << slot;
    const __m512i lanes = _mm512_set_epi64(
        0x3F3E3D3C3B3A3938, 0x3736353433323130, 0x2F2E2D2C2B2A2928, 0x2726252423222120,
        0x1F1E1D1C1B1A1918, 0x1716151413121110, 0x0F0E0D0C0B0A0908, 0x0706050403020100);
    r.moveIndex = _mm512_sub_epi8(lanes, _mm512_set1_epi8(static_cast<char>(slot)));
    // The bits each byte's covered positions hold, the same in every row: a
    // position's pair of bits where it is placed, the four of a byte added.
    const __m512i pairs =
        _mm512_maskz_mov_epi8(r.placed, _mm512_set1_epi32(static_cast<int>(0x030C30C0)));
    r.covered = _mm512_cvtepi32_epi8(
        _mm512_madd_epi16(_mm512_maddubs_epi16(pairs, _mm512_set1_epi8(1)), _mm512_set1_epi16(1)));
    r.bytes = static_cast<__mmask16>((1u << ((slot + count + 3) / 4)) - 1);
    return r;
}

inline void replaceBlockLine(uint8_t* at, const uint8_t* pixels, const BlockReplace& r) {
    const __m512i moved = _mm512_maskz_permutexvar_epi8(r.placed, r.moveIndex,
                                                        _mm512_maskz_loadu_epi8(r.taken, pixels));
    const auto low = static_cast<__mmask32>(r.placed);
    const auto high = static_cast<__mmask32>(r.placed >> 32);
    if (high == 0) {
        // At most eight bytes a row: the rows of one group in one permute,
        // two rows a lane, as storeRowPairPart stores them.
        const __m512i rows = rowsOf(_mm512_castsi512_si256(moved), low);
        const __m128i covered = _mm_unpacklo_epi64(r.covered, r.covered);
        const auto lowBytes = r.bytes;
        const auto highBytes = static_cast<__mmask16>(r.bytes << 8);
        const __m128i pairs[4] = {_mm512_castsi512_si128(rows), _mm512_extracti32x4_epi32(rows, 1),
                                  _mm512_extracti32x4_epi32(rows, 2),
                                  _mm512_extracti32x4_epi32(rows, 3)};
        for (uint32_t k = 0; k < 4; ++k) {
            uint8_t* const upper = at + PlaneRowBytes * 2 * k;
            // The second row's bytes eight on, from its start.
            uint8_t* const lower = upper + PlaneRowBytes - 8;
            const __m128i kept =
                _mm_mask_loadu_epi8(_mm_maskz_loadu_epi8(lowBytes, upper), highBytes, lower);
            const __m128i both = _mm_ternarylogic_epi64(kept, covered, pairs[k], 0xBA);
            _mm_mask_storeu_epi8(upper, lowBytes, both);
            _mm_mask_storeu_epi8(lower, highBytes, both);
        }
        return;
    }
    const __m512i first = transposedBlocksOf(_mm512_castsi512_si256(moved), low);
    const __m512i second = transposedBlocksOf(_mm512_extracti64x4_epi64(moved, 1), high);
    const __m512i rows[2] = {
        _mm512_permutex2var_epi8(first, _mm512_load_si512(UpperRowsOfTwo.data()), second),
        _mm512_permutex2var_epi8(first, _mm512_load_si512(LowerRowsOfTwo.data()), second)};
    for (uint32_t half = 0; half < 2; ++half) {
        const __m128i four[4] = {
            _mm512_castsi512_si128(rows[half]), _mm512_extracti32x4_epi32(rows[half], 1),
            _mm512_extracti32x4_epi32(rows[half], 2), _mm512_extracti32x4_epi32(rows[half], 3)};
        for (uint32_t k = 0; k < 4; ++k) {
            uint8_t* const row = at + PlaneRowBytes * (4 * half + k);
            // Kept where not covered, the new bits where covered.
            const __m128i kept = _mm_maskz_loadu_epi8(r.bytes, row);
            _mm_mask_storeu_epi8(row, r.bytes,
                                 _mm_ternarylogic_epi64(kept, r.covered, four[k], 0xBA));
        }
    }
}

} // namespace

void replaceBlockBytesAvx512(uint8_t* at, const uint8_t* pixels, uint32_t count, uint32_t slot) {
    replaceBlockLine(at, pixels, blockReplaceOf(count, slot));
}

void replaceBlockLinesAvx512(uint8_t* at, uint32_t lineBytes, const uint8_t* pixels,
                             uint32_t pixelStep, uint32_t count, uint32_t slot, uint32_t lines) {
    const BlockReplace r = blockReplaceOf(count, slot);
    for (; lines != 0; --lines, at += lineBytes, pixels += pixelStep)
        replaceBlockLine(at, pixels, r);
}

void storeDoubledPlaneBytesAvx512(uint8_t* at, const uint8_t* pixels, uint32_t count,
                                  uint8_t* pixelMasks) {
    // Byte 2p and 2p + 1 pixel p: thirty-two pixels twice over.
    alignas(64) static constexpr uint8_t Twice[64] = {
        0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10,
        11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21,
        22, 22, 23, 23, 24, 24, 25, 25, 26, 26, 27, 27, 28, 28, 29, 29, 30, 30, 31, 31};
    const __m512i twice = _mm512_load_si512(Twice);
    // The rows of the group at at, and where asked the bits of its pixels
    // that are not 0: any plane's bit.
    const auto store = [&at, &pixelMasks](__m256i rows) {
        const __m128i low = _mm256_castsi256_si128(rows);
        const __m128i high = _mm256_extracti32x4_epi32(rows, 1);
        storeRowPair(at, 0, low);
        storeRowPair(at, 2, high);
        if (pixelMasks != nullptr) {
            const __m128i pairs = _mm_or_si128(low, high);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pixelMasks),
                             _mm_or_si128(pairs, _mm_unpackhi_epi64(pairs, pairs)));
            pixelMasks += 8;
        }
        at += 8;
    };
    for (; count >= 32; count -= 32, pixels += 32) {
        const __m512i thirtyTwo =
            _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels)));
        store(planeRowsOf(_mm512_permutexvar_epi8(twice, thirtyTwo)));
    }
    if (count != 0) {
        // Nothing read beyond the run; the bits beyond it 0. The group's
        // words stored whole: a load of the rows just after masked stores to
        // them would wait for the stores to reach the cache.
        const auto placed = static_cast<__mmask32>((1u << count) - 1);
        const __m512i thirtyTwo = _mm512_castsi256_si512(_mm256_maskz_loadu_epi8(placed, pixels));
        store(planeRowsOf(_mm512_permutexvar_epi8(twice, thirtyTwo)));
    }
}

namespace {

// Sixty-four pixel positions' blocks from the two groups' transposes: in each
// of the eight rows sixteen bytes, one store a row (not two of eight, which
// left the stores the bound of a small picture's lines). Only the bytes in
// bytes are written when it is given.
inline void storeTwoGroups(uint8_t* at, __m512i first, __m512i second,
                           __mmask16 bytes = static_cast<__mmask16>(0xFFFF)) {
    const __m512i rows[2] = {
        _mm512_permutex2var_epi8(first, _mm512_load_si512(UpperRowsOfTwo.data()), second),
        _mm512_permutex2var_epi8(first, _mm512_load_si512(LowerRowsOfTwo.data()), second)};
    for (uint32_t half = 0; half < 2; ++half) {
        const __m128i lanes[4] = {
            _mm512_castsi512_si128(rows[half]), _mm512_extracti32x4_epi32(rows[half], 1),
            _mm512_extracti32x4_epi32(rows[half], 2), _mm512_extracti32x4_epi32(rows[half], 3)};
        for (uint32_t r = 0; r < 4; ++r)
            _mm_mask_storeu_epi8(at + PlaneRowBytes * (4 * half + r), bytes, lanes[r]);
    }
}

inline __m256i loadGroup(const uint8_t* pixels) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

constexpr auto AllPlaced = static_cast<__mmask32>(~0u);

inline void storeBlockLine(uint8_t* at, const uint8_t* pixels, uint32_t count) {
    const uint32_t total = count;
    for (; count >= 64; count -= 64, pixels += 64, at += 16)
        storeTwoGroups(at, transposedBlocksOf(loadGroup(pixels), AllPlaced),
                       transposedBlocksOf(loadGroup(pixels + 32), AllPlaced));
    if (count == 0)
        return;
    if (total > 64) {
        // The last 64 positions end with the run's last byte and start
        // inside bytes already stored, which they store again as they were
        // (from the same pixels). Positions beyond the run, at most three,
        // give no bits and are not read.
        const uint32_t end = (count + 3) / 4 * 4;
        const auto placed = static_cast<__mmask32>(~0u >> (end - count));
        storeTwoGroups(
            at + end / 4 - 16, transposedBlocksOf(loadGroup(pixels + end - 64), AllPlaced),
            transposedBlocksOf(_mm256_maskz_loadu_epi8(placed, pixels + end - 32), placed));
        return;
    }
    if (count > 32) {
        // No pixel beyond the run is read and no byte beyond its last written.
        const auto placed = static_cast<__mmask32>(~0u >> (64 - count));
        const auto bytes = static_cast<__mmask16>((1u << ((count + 3) / 4)) - 1);
        storeTwoGroups(at, transposedBlocksOf(loadGroup(pixels), AllPlaced),
                       transposedBlocksOf(_mm256_maskz_loadu_epi8(placed, pixels + 32), placed),
                       bytes);
        return;
    }
    // The same for a run of one group.
    const auto placed = static_cast<__mmask32>(~0u >> (32 - count));
    const __m512i rows = rowsOf(_mm256_maskz_loadu_epi8(placed, pixels), placed);
    const auto bytes = static_cast<__mmask16>((1u << ((count + 3) / 4)) - 1);
    storeRowPairPart(at, 0, _mm512_extracti32x4_epi32(rows, 0), bytes);
    storeRowPairPart(at, 2, _mm512_extracti32x4_epi32(rows, 1), bytes);
    storeRowPairPart(at, 4, _mm512_extracti32x4_epi32(rows, 2), bytes);
    storeRowPairPart(at, 6, _mm512_extracti32x4_epi32(rows, 3), bytes);
}

} // namespace

void storeBlockBytesAvx512(uint8_t* at, const uint8_t* pixels, uint32_t count) {
    storeBlockLine(at, pixels, count);
}

void storeBlockLinesAvx512(uint8_t* at, uint32_t lineBytes, const uint8_t* pixels,
                           uint32_t pixelStep, uint32_t count, uint32_t lines) {
    for (; lines != 0; --lines, at += lineBytes, pixels += pixelStep)
        storeBlockLine(at, pixels, count);
}

#else

bool gatherAvx512Built() {
    return false;
}

void spreadPatternsAvx512(const uint16_t*, uint64_t*, uint32_t, uint32_t) {}

void storePlaneBytesAvx512(uint8_t*, const uint8_t*, uint32_t) {}

void storeBlockBytesAvx512(uint8_t*, const uint8_t*, uint32_t) {}

void storeBlockLinesAvx512(uint8_t*, uint32_t, const uint8_t*, uint32_t, uint32_t, uint32_t) {}

void replaceBlockBytesAvx512(uint8_t*, const uint8_t*, uint32_t, uint32_t) {}

void replaceBlockLinesAvx512(uint8_t*, uint32_t, const uint8_t*, uint32_t, uint32_t, uint32_t,
                             uint32_t) {}

void storeDoubledPlaneBytesAvx512(uint8_t*, const uint8_t*, uint32_t, uint8_t*) {}

#endif
