// Built with AVX2 enabled (this file alone), so that nothing of it runs on a
// machine without: fillDitherPatterns calls in only after asking.
#include "colour/dither_vector.h"

#include <cstdint>

#include "colour/dither.h"
#include "colour/palette_mapping.h"

#if defined(__AVX2__)
#include <immintrin.h>

bool patternFillAvx2Built() {
    return true;
}

uint16_t indexPatternsAvx2(const uint8_t* table, uint16_t count) {
    // Colours 0-3 of the eight in the low lane, 4-7 (bytes 12-23) in the
    // high one, each lane's four at its bytes 0-11.
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    // Each colour's 32-bit lane: bytes 0 and 2 its red and green, or byte 0
    // its blue; -1 makes a byte 0.
    const __m256i redGreenAt =
        _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 0, -1, 1, -1, 3,
                         -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m256i blueAt =
        _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1, -1,
                         5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    // v x 3,277 / 65,536 rounded down is v / 20 for every byte value: it
    // exceeds v / 20 by under 0.001, and v / 20 ends at least 0.05 below
    // the next integer. Red x 169 + green x 13 in one multiply-add.
    const __m256i perLevel = _mm256_set1_epi16(3277);
    const __m256i redGreenWeights = _mm256_set1_epi32(13 << 16 | 169);
    __m128i indexes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0);
    uint32_t i = 0;
    // A step reads 32 bytes from its first colour on, 8 more than its own.
    for (; 3u * i + 32 <= 3u * count; i += 8) {
        const __m256i rgb = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + 3 * i)), lanes);
        const __m256i redGreen = _mm256_shuffle_epi8(rgb, redGreenAt);
        const __m256i blue = _mm256_shuffle_epi8(rgb, blueAt);
        const __m256i index = _mm256_add_epi32(
            _mm256_madd_epi16(_mm256_mulhi_epu16(redGreen, perLevel), redGreenWeights),
            _mm256_mulhi_epu16(blue, perLevel));
        // The eight 16-bit indexes in order: each lane's four words packed
        // into its low half, then the halves together.
        const __m256i packed =
            _mm256_permute4x64_epi64(_mm256_packus_epi32(index, _mm256_setzero_si256()), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(PixelPatternTable + i),
                         _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ColourIndexMap + i), indexes);
        indexes = _mm_add_epi8(indexes, _mm_set1_epi8(8));
    }
    return static_cast<uint16_t>(i);
}

#else

bool patternFillAvx2Built() {
    return false;
}

uint16_t indexPatternsAvx2(const uint8_t*, uint16_t) {
    return 0;
}

#endif
