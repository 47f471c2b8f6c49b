// The nearest register of many colours: the first register of the least of
// nearestRegister's sums of squared channel errors divided by eight, one
// register at a time; or of a term that ranks the registers as those sums
// do, eight registers at a time with SSE2 or thirty-two colours a step with
// AVX-512. Before the search, the registers' taking for the first sixteen
// EGA colours, one entry at a time or 32 a step with AVX-512.
#include "colour/nearest_registers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "colour/nearest_registers_avx512.h"
#include "colour/palette_mapping.h"
#include "processor/features.h"

namespace {

constexpr size_t RegisterCount = 16;
constexpr uint8_t NoRegister = 0xFF;
constexpr size_t EgaColourCount = 64;

// A channel's level of an EGA colour from its primary and secondary bits,
// as egaDistance weighs them.
constexpr int32_t levelOf(uint8_t colour, int primaryBit, int secondaryBit) {
    return ((colour >> primaryBit) & 1 ? 170 : 0) + ((colour >> secondaryBit) & 1 ? 85 : 0);
}

// The registers' taking one entry at a time; how many entries it mapped.
uint16_t takeRegisters(const uint8_t* table, uint16_t count) {
    // The register holding each colour, as assignRegister's search finds it
    // (the lowest holding it), kept as registers are taken. The count is
    // kept in a local: the map's byte stores could alias the global, which
    // would be reloaded every entry. (A register holding no EGA colour,
    // above 63, is never found.)
    uint8_t registerOf[EgaColourCount];
    std::memset(registerOf, NoRegister, sizeof registerOf);
    uint16_t used = registersUsed;
    for (uint16_t k = used; k-- > 0;)
        if (PaletteRegisters[k] < EgaColourCount)
            registerOf[PaletteRegisters[k]] = static_cast<uint8_t>(k);
    uint16_t i = 0;
    for (; i < count && used < RegisterCount; ++i) {
        const uint8_t* rgb = table + 3 * i;
        const uint8_t colour = nearestEgaColour(rgb[0], rgb[1], rgb[2]);
        uint8_t held = registerOf[colour];
        if (held == NoRegister) {
            held = static_cast<uint8_t>(used);
            registerOf[colour] = held;
            PaletteRegisters[used] = colour;
            ++used;
        }
        ColourIndexMap[i] = held;
    }
    registersUsed = used;
    return i;
}

} // namespace

bool distanceSearchAvailable(DistanceSearch search) {
    switch (search) {
    case DistanceSearch::Portable:
        return true;
    case DistanceSearch::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case DistanceSearch::Avx512: {
        static const bool available =
            distanceSearchAvx512Built() && machineHas(MachineFeature::Avx512);
        return available;
    }
    }
    return false;
}

DistanceSearch fastestDistanceSearch() {
    static const DistanceSearch fastest =
        distanceSearchAvailable(DistanceSearch::Avx512) ? DistanceSearch::Avx512
        : distanceSearchAvailable(DistanceSearch::Sse2) ? DistanceSearch::Sse2
                                                        : DistanceSearch::Portable;
    return fastest;
}

void mapNearestRegisters(const uint8_t* table, uint16_t first, uint16_t count,
                         DistanceSearch search) {
    if (first >= count)
        return;
    if (search == DistanceSearch::Avx512 && distanceSearchAvailable(search)) {
        // Each register's levels 0-3: its EGA colour's primary bit worth 2,
        // the secondary 1.
        uint8_t levels[RegisterCount];
        for (size_t k = 0; k < RegisterCount; ++k)
            levels[k] = static_cast<uint8_t>(levelOf(PaletteRegisters[k], 2, 5) / 85 |
                                             levelOf(PaletteRegisters[k], 1, 4) / 85 << 2 |
                                             levelOf(PaletteRegisters[k], 0, 3) / 85 << 4);
        mapNearestRegistersAvx512(table, first, count, levels);
        return;
    }
    std::array<int32_t, RegisterCount> red{}, green{}, blue{};
    for (size_t k = 0; k < RegisterCount; ++k) {
        red[k] = levelOf(PaletteRegisters[k], 2, 5);
        green[k] = levelOf(PaletteRegisters[k], 1, 4);
        blue[k] = levelOf(PaletteRegisters[k], 0, 3);
    }
#if defined(__SSE2__)
    if (search != DistanceSearch::Portable) {
        // Eight registers a vector, as 16-bit lanes, ranked by the term the
        // AVX-512 way ranks them by: with a register's levels l (channel
        // values 85 l), a colour x's squared error is the sum over channels
        // of x^2 + 85 (85 l^2 - 2 l x), so the registers rank as their
        // T = sum of 85 l^2 - 2 l x do (-4,590 to 2,295), and the division
        // by eight ranks them the same, two sums differing by a multiple of
        // 85. Three multiplications a half instead of the squares' sums.
        alignas(16) std::array<std::array<int16_t, RegisterCount>, 4> lanes{};
        for (size_t k = 0; k < RegisterCount; ++k) {
            const int32_t r = red[k] / 85, g = green[k] / 85, b = blue[k] / 85;
            lanes[0][k] = static_cast<int16_t>(85 * (r * r + g * g + b * b));
            lanes[1][k] = static_cast<int16_t>(2 * r);
            lanes[2][k] = static_cast<int16_t>(2 * g);
            lanes[3][k] = static_cast<int16_t>(2 * b);
        }
        __m128i terms[4][2];
        for (size_t c = 0; c < 4; ++c)
            for (size_t half = 0; half < 2; ++half)
                terms[c][half] =
                    _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[c].data() + 8 * half));
        for (uint16_t i = first; i < count; ++i) {
            const uint8_t* rgb = table + 3 * i;
            const __m128i r = _mm_set1_epi16(rgb[0]), g = _mm_set1_epi16(rgb[1]),
                          b = _mm_set1_epi16(rgb[2]);
            __m128i distances[2];
            for (size_t half = 0; half < 2; ++half) {
                const __m128i twiceDot =
                    _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(r, terms[1][half]),
                                                _mm_mullo_epi16(g, terms[2][half])),
                                  _mm_mullo_epi16(b, terms[3][half]));
                distances[half] = _mm_sub_epi16(terms[0][half], twiceDot);
            }
            __m128i least = _mm_min_epi16(distances[0], distances[1]);
            least = _mm_min_epi16(least, _mm_shuffle_epi32(least, 0x4E));
            least = _mm_min_epi16(least, _mm_shuffle_epi32(least, 0xB1));
            const __m128i pairsSwapped =
                _mm_shufflelo_epi16(_mm_shufflehi_epi16(least, 0xB1), 0xB1);
            least = _mm_min_epi16(least, pairsSwapped);
            // Each register's bit pair where its distance is the least; the
            // first register of them.
            const auto at = static_cast<uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi16(distances[0], least)) |
                _mm_movemask_epi8(_mm_cmpeq_epi16(distances[1], least)) << 16);
            ColourIndexMap[i] = static_cast<uint8_t>(std::countr_zero(at) / 2);
        }
        return;
    }
#endif
    (void)search;
    for (uint16_t i = first; i < count; ++i) {
        const uint8_t* rgb = table + 3 * i;
        std::array<int32_t, RegisterCount> distance{};
        for (size_t k = 0; k < RegisterCount; ++k) {
            const int32_t dr = rgb[0] - red[k], dg = rgb[1] - green[k], db = rgb[2] - blue[k];
            distance[k] = (dr * dr + dg * dg + db * db) >> 3;
        }
        const int32_t least = *std::min_element(distance.begin(), distance.end());
        size_t k = 0;
        while (distance[k] != least)
            ++k;
        ColourIndexMap[i] = static_cast<uint8_t>(k);
    }
}

void mapOntoRegisters(const uint8_t* table, uint16_t count, DistanceSearch search) {
    const uint16_t taken = search == DistanceSearch::Avx512 && distanceSearchAvailable(search)
                               ? takeRegistersAvx512(table, count)
                               : takeRegisters(table, count);
    // Once every register is taken, the rest go to the nearest.
    mapNearestRegisters(table, taken, count, search);
}
