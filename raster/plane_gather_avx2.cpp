// Built with AVX2 enabled (this file alone), so that nothing of it runs on a
// machine without: the writers call in only after asking.
#include "raster/plane_gather_avx2.h"

#include <cstring>

#include "raster/image_output.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

#if defined(__AVX2__)

bool planeGatherAvx2Built() {
    return true;
}

void storePlaneBytesAvx2(uint8_t* at, const uint8_t* pixels, uint32_t groups) {
    // Pixels reversed within each group of eight, so that the byte sign bits
    // come out with the group's first pixel in bit 7 of its byte.
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    for (; groups != 0; --groups, pixels += 32, at += 4) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
        v = _mm256_shuffle_epi8(v, reverse);
        const auto plane0 = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(v, 7)));
        const auto plane1 = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(v, 6)));
        const auto plane2 = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(v, 5)));
        const auto plane3 = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(v, 4)));
        std::memcpy(at, &plane0, 4);
        std::memcpy(at + PlaneRowBytes, &plane1, 4);
        std::memcpy(at + 2 * PlaneRowBytes, &plane2, 4);
        std::memcpy(at + 3 * PlaneRowBytes, &plane3, 4);
    }
}

#else

bool planeGatherAvx2Built() {
    return false;
}

void storePlaneBytesAvx2(uint8_t*, const uint8_t*, uint32_t) {}

#endif
