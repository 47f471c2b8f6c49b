// Pixels (colour indexes, bits 0-3 to planes 0-3) turned into plane bytes,
// pixel 0 in bit 7: eight at a time with portable word arithmetic, sixteen
// with SSE2 (every x86-64). The buffer writers and the screen's plane runs
// share them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace plane_gather {

// Bit 0 of each byte of a word of eight pixels.
constexpr uint64_t LowBitOfEachByte = 0x0101010101010101;
// Multiplied by bit 0 of each byte i, puts it in bit 63 - i and nowhere
// else in the top byte: eight pixels' bits of one plane, pixel 0 leftmost.
constexpr uint64_t GatherToTopByte = 0x8040201008040201;
constexpr uint32_t TopByteShift = 56;
constexpr uint32_t PlaneCount = 4;
constexpr uint32_t BitsPerByte = 8;

} // namespace plane_gather

inline uint64_t loadEightPixels(const uint8_t* pixels) {
    uint64_t eight = 0;
    std::memcpy(&eight, pixels, sizeof eight);
    if constexpr (std::endian::native == std::endian::big)
        eight = __builtin_bswap64(eight);
    return eight;
}

// The four plane bytes of eight pixels (pixel 0 in bit 7), byte p of the
// result holding plane p.
inline uint32_t gatherEight(const uint8_t* pixels) {
    using namespace plane_gather;
    const uint64_t eight = loadEightPixels(pixels);
    uint32_t planes = 0;
    for (uint32_t p = 0; p < PlaneCount; ++p)
        planes |= static_cast<uint32_t>((((eight >> p) & LowBitOfEachByte) * GatherToTopByte) >>
                                        TopByteShift)
                  << (BitsPerByte * p);
    return planes;
}

#if defined(__SSE2__)
// The two plane bytes of sixteen pixels in each plane, plane p's in
// planes[p] in memory order (pixels 0-7 the first byte).
inline void gatherSixteenSse2(__m128i v, uint16_t (&planes)[4]) {
    // Pixels reversed within each half, so that the byte sign bits come out
    // with pixel 0 of each half in bit 7 of its byte.
#if defined(__wasm_simd128__)
    // One byte shuffle: the SSE2 form's word shuffles and byte swap stay
    // three shuffles in WebAssembly.
    v = wasm_i8x16_shuffle(v, v, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
#else
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
#endif
    planes[0] = static_cast<uint16_t>(_mm_movemask_epi8(_mm_slli_epi16(v, 7)));
    planes[1] = static_cast<uint16_t>(_mm_movemask_epi8(_mm_slli_epi16(v, 6)));
    planes[2] = static_cast<uint16_t>(_mm_movemask_epi8(_mm_slli_epi16(v, 5)));
    planes[3] = static_cast<uint16_t>(_mm_movemask_epi8(_mm_slli_epi16(v, 4)));
}

inline void gatherSixteenSse2(const uint8_t* pixels, uint16_t (&planes)[4]) {
    gatherSixteenSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), planes);
}
#endif
