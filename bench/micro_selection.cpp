// The selection screen over a full catalogue of 880 entries: one sort with
// its redraw, one cursor move, one step with no key waiting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "platform/power_on.h"
#include "selection/catalogue.h"
#include "selection/commands.h"
#include "selection/list_screen.h"
#include "viewer/settings.h"

namespace {

// 880 entries with names, sizes and dates in no particular order.
void fillCatalogue() {
    static bool started = false;
    if (!started) {
        powerOnPc();
        started = true;
    }
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245U + 12345U;
        return seed >> 8;
    };
    for (int i = 0; i < CatalogueCapacity; ++i) {
        FileEntry& entry = catalogueEntries[i];
        std::snprintf(entry.baseName, sizeof entry.baseName, "N%07u",
                      static_cast<unsigned>(next() % 10000000));
        std::strcpy(entry.extension, i % 3 ? ".GIF" : ".IMG");
        std::snprintf(entry.name, sizeof entry.name, "%s%s", entry.baseName, entry.extension);
        entry.size = static_cast<int32_t>(next() % 2000000);
        entry.date = static_cast<uint16_t>(next());
        entry.time = static_cast<uint16_t>(next());
        entry.state = Unselected;
        entry.order = 255;
    }
    catalogueCount = CatalogueCapacity;
    listColumns = 8;
    layoutColumns = 8;
    selectionActive = 1;
}

// Each order in turn, so every sort starts from another order's result.
void sortAndRedraw(benchmark::State& state) {
    fillCatalogue();
    int order = 0;
    for (auto _ : state) {
        sortCatalogue(static_cast<SortOrder>(order));
        order = (order + 1) % 4;
    }
    state.SetItemsProcessed(state.iterations() * CatalogueCapacity);
}
BENCHMARK(sortAndRedraw);

void cursorMove(benchmark::State& state) {
    fillCatalogue();
    sortCatalogue(ByName);
    for (auto _ : state)
        cursorDown();
}
BENCHMARK(cursorMove);

// What the decoder pays at every refill of its window while decoding ahead.
void idleStep(benchmark::State& state) {
    fillCatalogue();
    for (auto _ : state)
        benchmark::DoNotOptimize(selectionStep());
}
BENCHMARK(idleStep);

} // namespace
