// Built with AVX-512 enabled (this file alone), so that nothing of it runs
// on a machine without: mapNearestRegisters calls in only after asking.
#include "colour/nearest_registers_avx512.h"

#include <cstddef>
#include <cstdint>

#include "colour/palette_mapping.h"

#if defined(__AVX512BW__) && defined(__AVX512VBMI__)
#include <immintrin.h>

bool distanceSearchAvx512Built() {
    return true;
}

namespace {

constexpr size_t RegisterCount = 16;
constexpr unsigned Step = 32;

// The lowest n bits of a 64-bit mask, n up to 64.
constexpr uint64_t lowBits(unsigned n) {
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

} // namespace

void mapNearestRegistersAvx512(const uint8_t* table, uint16_t first, uint16_t count,
                               const uint8_t* registerLevels) {
    // With a register's levels l (its channel values 85 l), a colour x's
    // squared error is the sum over channels of x^2 + 85 (85 l^2 - 2 l x):
    // the x^2 are the same for every register, so the registers rank as
    // their T = sum of 85 l^2 - 2 l x do, which fits 16 bits (-4,590 to
    // 2,295). The division by eight ranks them the same too, as two sums
    // differ by a multiple of 85. A colour a 16-bit lane, 32 a step, and the
    // registers one after another: only a strictly smaller T takes a lane,
    // so the first register of the least keeps it.
    __m512i base[RegisterCount], redGreenWeights[RegisterCount], blueWeights[RegisterCount];
    for (size_t k = 0; k < RegisterCount; ++k) {
        const int red = registerLevels[k] & 3, green = registerLevels[k] >> 2 & 3,
                  blue = registerLevels[k] >> 4 & 3;
        base[k] =
            _mm512_set1_epi16(static_cast<int16_t>(85 * (red * red + green * green + blue * blue)));
        // pmaddubsw: the colour's unsigned bytes by these signed ones, pairs summed.
        redGreenWeights[k] = _mm512_set1_epi16(static_cast<int16_t>(2 * red | 2 * green << 8));
        blueWeights[k] = _mm512_set1_epi16(static_cast<int16_t>(2 * blue));
    }
    // From the 96 bytes of 32 colours (two vectors, the second's first 32
    // bytes): each lane's red and green bytes, and its blue byte over a zero.
    alignas(64) uint8_t redGreenAt[64], blueAt[64];
    for (unsigned j = 0; j < Step; ++j) {
        redGreenAt[2 * j] = static_cast<uint8_t>(3 * j);
        redGreenAt[2 * j + 1] = static_cast<uint8_t>(3 * j + 1);
        blueAt[2 * j] = static_cast<uint8_t>(3 * j + 2);
        blueAt[2 * j + 1] = 0;
    }
    const __m512i redGreenIndex = _mm512_load_si512(redGreenAt);
    const __m512i blueIndex = _mm512_load_si512(blueAt);
    constexpr __mmask64 EvenBytes = 0x5555555555555555;
    for (unsigned i = first; i < count; i += Step) {
        const unsigned colours = count - i < Step ? count - i : Step;
        // Masked loads: no byte past the table's last entry is read.
        const uint8_t* rgb = table + 3 * i;
        const __m512i low = _mm512_maskz_loadu_epi8(lowBits(3 * colours), rgb);
        const __m512i high =
            _mm512_maskz_loadu_epi8(3 * colours > 64 ? lowBits(3 * colours - 64) : 0, rgb + 64);
        const __m512i redGreen = _mm512_permutex2var_epi8(low, redGreenIndex, high);
        const __m512i blue = _mm512_maskz_permutex2var_epi8(EvenBytes, low, blueIndex, high);
        __m512i least = _mm512_set1_epi16(0x7FFF);
        __m512i nearest = _mm512_setzero_si512();
        for (size_t k = 0; k < RegisterCount; ++k) {
            const __m512i twiceDot =
                _mm512_add_epi16(_mm512_maddubs_epi16(redGreen, redGreenWeights[k]),
                                 _mm512_maddubs_epi16(blue, blueWeights[k]));
            const __m512i t = _mm512_sub_epi16(base[k], twiceDot);
            const __mmask32 nearer = _mm512_cmplt_epi16_mask(t, least);
            least = _mm512_min_epi16(least, t);
            nearest =
                _mm512_mask_mov_epi16(nearest, nearer, _mm512_set1_epi16(static_cast<int16_t>(k)));
        }
        _mm512_mask_cvtepi16_storeu_epi8(ColourIndexMap + i,
                                         static_cast<__mmask32>(lowBits(colours)), nearest);
    }
}

#else

bool distanceSearchAvx512Built() {
    return false;
}

void mapNearestRegistersAvx512(const uint8_t*, uint16_t, uint16_t, const uint8_t*) {}

#endif
