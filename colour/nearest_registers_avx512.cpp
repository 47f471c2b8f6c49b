// Built with AVX-512 enabled (this file alone), so that nothing of it runs
// on a machine without: mapNearestRegisters calls in only after asking.
#include "colour/nearest_registers_avx512.h"

#include <cstddef>
#include <cstdint>

#include "colour/palette_mapping.h"

#if defined(__AVX512BW__) && defined(__AVX512VBMI__)
// GCC 12's AVX-512 intrinsics start their results from an undefined register
// value, which its own flow analysis then takes for an uninitialised read.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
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

// From the 96 bytes of 32 colours (two vectors, the second's first 32
// bytes): each lane's red and green bytes, and its blue byte over a zero.
struct alignas(64) Indexes {
    uint8_t redGreenAt[64], blueAt[64];
};
constexpr Indexes ByteIndexes = [] {
    Indexes at{};
    for (unsigned j = 0; j < Step; ++j) {
        at.redGreenAt[2 * j] = static_cast<uint8_t>(3 * j);
        at.redGreenAt[2 * j + 1] = static_cast<uint8_t>(3 * j + 1);
        at.blueAt[2 * j] = static_cast<uint8_t>(3 * j + 2);
    }
    return at;
}();

// From the same 96 bytes: the 32 colours' red bytes at 0-31 and green at
// 32-63, and their blue bytes at 0-31.
constexpr Indexes ChannelIndexes = [] {
    Indexes at{};
    for (unsigned j = 0; j < Step; ++j) {
        at.redGreenAt[j] = static_cast<uint8_t>(3 * j);
        at.redGreenAt[Step + j] = static_cast<uint8_t>(3 * j + 1);
        at.blueAt[j] = static_cast<uint8_t>(3 * j + 2);
    }
    return at;
}();

// Each byte's EGA colour bits: its nearest level (0-42, 43-127, 128-212,
// 213-255), 1 setting the secondary bit and 2 the primary.
__m512i levelBits(__m512i values, __m512i primary, __m512i secondary) {
    const __mmask64 above42 = _mm512_cmpgt_epu8_mask(values, _mm512_set1_epi8(42));
    const __mmask64 above127 = _mm512_cmpgt_epu8_mask(values, _mm512_set1_epi8(127));
    const __mmask64 above212 =
        _mm512_cmpgt_epu8_mask(values, _mm512_set1_epi8(static_cast<char>(212)));
    return _mm512_or_si512(_mm512_maskz_mov_epi8(above127, primary),
                           _mm512_maskz_mov_epi8((above42 ^ above127) | above212, secondary));
}

} // namespace

uint16_t takeRegistersAvx512(const uint8_t* table, uint16_t count) {
    constexpr uint8_t NoRegister = 0xFF;
    constexpr unsigned EgaColourCount = 64;
    // The register holding each EGA colour, the lowest holding it: a vector,
    // so that one permute finds 32 entries' registers.
    alignas(64) uint8_t registerOf[EgaColourCount];
    for (auto& r : registerOf)
        r = NoRegister;
    unsigned used = registersUsed;
    for (unsigned k = used; k-- > 0;)
        if (PaletteRegisters[k] < EgaColourCount)
            registerOf[PaletteRegisters[k]] = static_cast<uint8_t>(k);
    __m512i registerVector = _mm512_load_si512(registerOf);
    const __m512i redGreenIndex = _mm512_load_si512(ChannelIndexes.redGreenAt);
    const __m512i blueIndex = _mm512_load_si512(ChannelIndexes.blueAt);
    // Red's bits in the low half of the red-green vector, green's in the high.
    constexpr __mmask64 HighHalf = 0xFFFFFFFF00000000;
    const __m512i redGreenPrimary =
        _mm512_mask_blend_epi8(HighHalf, _mm512_set1_epi8(0x04), _mm512_set1_epi8(0x02));
    const __m512i redGreenSecondary =
        _mm512_mask_blend_epi8(HighHalf, _mm512_set1_epi8(0x20), _mm512_set1_epi8(0x10));
    const __m512i bluePrimary = _mm512_set1_epi8(0x01);
    const __m512i blueSecondary = _mm512_set1_epi8(0x08);
    unsigned i = 0;
    while (i < count && used < RegisterCount) {
        const unsigned colours = count - i < Step ? count - i : Step;
        const uint8_t* rgb = table + 3 * i;
        const __m512i low = _mm512_maskz_loadu_epi8(lowBits(3 * colours), rgb);
        const __m512i high =
            _mm512_maskz_loadu_epi8(3 * colours > 64 ? lowBits(3 * colours - 64) : 0, rgb + 64);
        const __m512i redGreenBits = levelBits(_mm512_permutex2var_epi8(low, redGreenIndex, high),
                                               redGreenPrimary, redGreenSecondary);
        const __m512i blueBits =
            levelBits(_mm512_permutex2var_epi8(low, blueIndex, high), bluePrimary, blueSecondary);
        // The 32 EGA colours in the low half (the high half is not looked at).
        const __m512i colour = _mm512_or_si512(
            _mm512_or_si512(redGreenBits, _mm512_shuffle_i64x2(redGreenBits, redGreenBits, 0xEE)),
            blueBits);
        const auto valid = static_cast<__mmask64>(lowBits(colours));
        __m512i held = _mm512_permutexvar_epi8(colour, registerVector);
        __mmask64 unheld =
            _mm512_cmpeq_epi8_mask(held, _mm512_set1_epi8(static_cast<char>(NoRegister))) & valid;
        unsigned mapped = colours;
        // Each new colour in entry order: the next register, for its first
        // entry and every later one of the step with the same colour.
        alignas(64) uint8_t colourOf[64];
        if (unheld != 0)
            _mm512_store_si512(colourOf, colour);
        while (unheld != 0) {
            const auto j = static_cast<unsigned>(__builtin_ctzll(unheld));
            const uint8_t newColour = colourOf[j];
            const __m512i taken = _mm512_set1_epi8(static_cast<char>(used));
            const __mmask64 same =
                _mm512_cmpeq_epi8_mask(colour, _mm512_set1_epi8(static_cast<char>(newColour))) &
                valid;
            held = _mm512_mask_mov_epi8(held, same, taken);
            registerVector = _mm512_mask_mov_epi8(registerVector, __mmask64{1} << newColour, taken);
            PaletteRegisters[used] = newColour;
            ++used;
            unheld &= ~same;
            if (used == RegisterCount) {
                // The entries after the sixteenth register's go to the nearest.
                mapped = j + 1;
                break;
            }
        }
        _mm512_mask_storeu_epi8(ColourIndexMap + i, lowBits(mapped), held);
        i += mapped;
    }
    registersUsed = static_cast<uint16_t>(used);
    return static_cast<uint16_t>(i);
}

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
    // Each register's terms as 16-bit values, broadcast from memory where
    // they are used: held as vectors they were 3 KiB of stack stored and
    // read back a call, a cost that showed on a short search.
    int16_t base[RegisterCount], redGreenWeights[RegisterCount], blueWeights[RegisterCount];
    for (size_t k = 0; k < RegisterCount; ++k) {
        const int red = registerLevels[k] & 3, green = registerLevels[k] >> 2 & 3,
                  blue = registerLevels[k] >> 4 & 3;
        base[k] = static_cast<int16_t>(85 * (red * red + green * green + blue * blue));
        // pmaddubsw: the colour's unsigned bytes by these signed ones, pairs summed.
        redGreenWeights[k] = static_cast<int16_t>(2 * red | 2 * green << 8);
        blueWeights[k] = static_cast<int16_t>(2 * blue);
    }
    const __m512i redGreenIndex = _mm512_load_si512(ByteIndexes.redGreenAt);
    const __m512i blueIndex = _mm512_load_si512(ByteIndexes.blueAt);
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
            const __m512i twiceDot = _mm512_add_epi16(
                _mm512_maddubs_epi16(redGreen, _mm512_set1_epi16(redGreenWeights[k])),
                _mm512_maddubs_epi16(blue, _mm512_set1_epi16(blueWeights[k])));
            const __m512i t = _mm512_sub_epi16(_mm512_set1_epi16(base[k]), twiceDot);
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

uint16_t takeRegistersAvx512(const uint8_t*, uint16_t) {
    return 0;
}

#endif
