// A 256-colour table onto the sixteen registers: the nearest-register search
// alone, each way this build and machine have, and whole tables whose
// sixteenth register comes early (most entries searched) or late (most
// entries taking registers, as in a small photograph).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "colour/nearest_registers.h"
#include "colour/palette_mapping.h"

namespace {

std::vector<uint8_t> spreadTable() {
    std::vector<uint8_t> table(3 * 256);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i * 37);
    return table;
}

// Fifteen EGA colours over and over, each a little off its levels, then a
// sixteenth at entry 218 and spread colours after it.
std::vector<uint8_t> lateTable() {
    std::vector<uint8_t> table = spreadTable();
    for (size_t i = 0; i < 218; ++i) {
        const size_t colour = (i * 7) % 15 + 1;
        const auto jitter = static_cast<int>((i * 13) % 60) - 30;
        for (size_t c = 0; c < 3; ++c) {
            const int level = 85 * static_cast<int>((colour >> (2 * c)) & 3);
            table[3 * i + c] = static_cast<uint8_t>(std::clamp(level + jitter, 0, 255));
        }
    }
    table[3 * 218] = table[3 * 218 + 1] = table[3 * 218 + 2] = 0;
    return table;
}

void nearestOfAll(benchmark::State& state, DistanceSearch search) {
    if (!distanceSearchAvailable(search)) {
        state.SkipWithError("not on this build or machine");
        return;
    }
    const std::vector<uint8_t> table = spreadTable();
    for (size_t k = 0; k < 16; ++k)
        PaletteRegisters[k] = static_cast<uint8_t>(k * 4 + (k & 3));
    for (auto _ : state) {
        mapNearestRegisters(table.data(), 0, 256, search);
        benchmark::DoNotOptimize(ColourIndexMap);
    }
}

void mapWholeTable(benchmark::State& state, const std::vector<uint8_t>& table) {
    for (auto _ : state) {
        registersUsed = 0;
        mapColourTable(table.data(), 256, false);
        benchmark::DoNotOptimize(ColourIndexMap);
    }
}

BENCHMARK_CAPTURE(nearestOfAll, portable, DistanceSearch::Portable);
BENCHMARK_CAPTURE(nearestOfAll, sse2, DistanceSearch::Sse2);
BENCHMARK_CAPTURE(nearestOfAll, avx512, DistanceSearch::Avx512);
BENCHMARK_CAPTURE(mapWholeTable, sixteenthEarly, spreadTable());
BENCHMARK_CAPTURE(mapWholeTable, sixteenthLate, lateTable());

} // namespace
