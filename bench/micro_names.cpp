// DOS names over a host directory of 10,000 files: the listing the selection
// screen makes (find first / find next over every file) when the run first
// reads the directory and when it reads it again, for true 8.3 names and for
// long names that share their first characters (their aliases differ in the
// hash digits, with a collision now and then), and one open by alias once the
// directory's names are known.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/emulated_pc.h"
#include "platform/power_on.h"
#include "platform/system_services.h"

namespace fs = std::filesystem;

namespace {

constexpr int FileCount = 10000;

// A directory of FileCount empty files, made once per kind and left for the run.
const fs::path& pictureDirectory(bool longNames) {
    static fs::path made[2];
    fs::path& directory = made[longNames ? 1 : 0];
    if (directory.empty()) {
        directory = fs::temp_directory_path() / ("vistrel-names-" + std::to_string(getpid()) +
                                                 (longNames ? "-long" : "-short"));
        fs::create_directories(directory);
        char name[64];
        for (int i = 0; i < FileCount; ++i) {
            if (longNames) {
                std::snprintf(name, sizeof name, "my holiday picture %05d.gif", i);
            } else {
                std::snprintf(name, sizeof name, "P%07d.GIF", i);
            }
            std::ofstream(directory / name);
        }
        std::atexit([] {
            for (const fs::path& each : made) {
                if (!each.empty()) {
                    fs::remove_all(each);
                }
            }
        });
    }
    return directory;
}

void startOver(bool longNames) {
    setenv("VISTREL_ROOT", pictureDirectory(longNames).c_str(), 1);
    powerOnPc();
}

int listEveryFile() {
    FindRecord record;
    int found = 0;
    for (int result = findFirst("\\*.GIF", 0, &record); result == 0; result = findNext(&record)) {
        ++found;
    }
    return found;
}

// range(0): 1 for long names; range(1): 1 when the directory's names are known already.
void listDirectory(benchmark::State& state) {
    bool longNames = state.range(0) != 0;
    bool known = state.range(1) != 0;
    startOver(longNames);
    for (auto _ : state) {
        if (!known) {
            state.PauseTiming();
            startOver(longNames);
            state.ResumeTiming();
        }
        if (listEveryFile() != FileCount) {
            state.SkipWithError("not every file was found");
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(listDirectory)
    ->ArgNames({"long", "known"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void openByAlias(benchmark::State& state) {
    startOver(true);
    FindRecord record;
    findFirst("\\MY*~1.GIF", 0, &record);
    const uint64_t reads = emulatedPc.drive.directoryReads;
    std::string alias = std::string("\\") + record.name;
    for (auto _ : state) {
        closeFile(openFile(alias.c_str()));
    }
    state.counters["directory reads"] =
        static_cast<double>(emulatedPc.drive.directoryReads - reads);
}
BENCHMARK(openByAlias);

} // namespace
