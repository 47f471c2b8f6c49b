// Built with AVX-512 enabled (this file alone), so that nothing of it runs on
// a machine without: fillDitherPatterns calls in only after asking.
#include "colour/dither_avx512.h"

#include <array>
#include <cstdint>

#include "colour/dither.h"
#include "colour/dither_table.h"
#include "colour/palette_mapping.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__) &&                      \
    defined(__AVX512VBMI__)
// GCC 12's AVX-512 intrinsics start their results from an undefined register
// value, which its own flow analysis then takes for an uninitialised read.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

bool patternFillAvx512Built() {
    return true;
}

namespace {

// Sixteen colours' 48 bytes spread over sixteen 32-bit lanes: lane k's bytes
// 0 and 2 the red and green of colour k (from RedGreenAt), or byte 0 its blue
// (from BlueAt); the masks below zero every other byte.
struct ByteIndexes {
    alignas(64) std::array<uint8_t, 64> at;
};
constexpr ByteIndexes channelsAt(uint32_t channel) {
    ByteIndexes indexes{};
    for (uint32_t k = 0; k < 16; ++k) {
        indexes.at[4 * k] = static_cast<uint8_t>(3 * k + channel);
        indexes.at[4 * k + 2] = static_cast<uint8_t>(3 * k + channel + 1);
    }
    return indexes;
}
constexpr ByteIndexes RedGreenAt = channelsAt(0);
constexpr ByteIndexes BlueAt = channelsAt(2);
constexpr __mmask64 LowBytesOfBothWords = 0x5555555555555555;
constexpr __mmask64 LowByteOfEachLane = 0x1111111111111111;

} // namespace

void fillPatternsAvx512(const uint8_t* table, uint16_t count) {
    const __m512i redGreenAt = _mm512_load_si512(RedGreenAt.at.data());
    const __m512i blueAt = _mm512_load_si512(BlueAt.at.data());
    // v x 3,277 / 65,536 rounded down is v / 20 for every byte value: it
    // exceeds v / 20 by under 0.001, and v / 20 ends at least 0.05 below
    // the next integer.
    const __m512i perLevel = _mm512_set1_epi16(3277);
    // the red level x 169 + the green level x 13 in one multiply-add
    const __m512i redGreenWeights = _mm512_set1_epi32(13 << 16 | 169);
    __m128i indexes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (uint32_t i = 0; i < count; i += 16) {
        const uint32_t colours = count - i < 16 ? count - i : 16;
        const __mmask64 bytes = ~uint64_t{0} >> (64 - 3 * colours);
        const auto lanes = static_cast<__mmask16>(0xFFFFu >> (16 - colours));
        const __m512i rgb = _mm512_maskz_loadu_epi8(bytes, table + 3 * i);
        const __m512i redGreen =
            _mm512_maskz_permutexvar_epi8(LowBytesOfBothWords, redGreenAt, rgb);
        const __m512i blue = _mm512_maskz_permutexvar_epi8(LowByteOfEachLane, blueAt, rgb);
        const __m512i index = _mm512_add_epi32(
            _mm512_madd_epi16(_mm512_mulhi_epu16(redGreen, perLevel), redGreenWeights),
            _mm512_mulhi_epu16(blue, perLevel));
        _mm256_mask_storeu_epi16(PixelPatternTable + i, lanes, _mm512_cvtepi32_epi16(index));
        _mm_mask_storeu_epi8(ColourIndexMap + i, lanes, indexes);
        indexes = _mm_add_epi8(indexes, _mm_set1_epi8(16));
    }
}

#else

bool patternFillAvx512Built() {
    return false;
}

void fillPatternsAvx512(const uint8_t*, uint16_t) {}

#endif
