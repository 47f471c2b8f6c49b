// Pixel-run writers and the presentation copy: megapixels per second for the
// writers, microseconds for one copy of the buffer onto the screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "colour/dither.h"
#include "colour/palette_mapping.h"
#include "platform/display_adapter.h"
#include "platform/power_on.h"
#include "raster/image_output.h"
#include "raster/presentation.h"
#include "viewer/settings.h"

namespace {

// Strings of a typical LZW picture are a few pixels long; flat pictures give
// longer ones.
constexpr uint16_t RunLength = 6;
constexpr uint16_t LongRunLength = 64;

void startMachine() {
    static bool started = false;
    if (!started) {
        powerOnPc();
        reserveImageBuffer();
        initPatternTable();
        started = true;
    }
}

// A picture of width x height colour numbers, made once before timing.
std::vector<uint8_t> makePicture(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i / 5 + i / 640) % 16);
    return pixels;
}

void writeRuns(const std::vector<uint8_t>& pixels, uint16_t runLength = RunLength) {
    for (size_t at = 0; at < pixels.size(); at += runLength) {
        const size_t left = pixels.size() - at;
        currentRunWriter(pixels.data() + at,
                         static_cast<uint16_t>(left < runLength ? left : runLength));
    }
}

void drawPicture(benchmark::State& state, uint16_t width, uint16_t height, uint8_t flags,
                 uint16_t runLength = RunLength) {
    startMachine();
    setRasterDisplayMode(16);
    const std::vector<uint8_t> pixels = makePicture(width, height);
    for (auto _ : state) {
        state.PauseTiming();
        prepareImageOutput(width, height, 0, width, 0, height, false, flags);
        if ((flags & ToBuffer) == 0)
            enableSetReset();
        state.ResumeTiming();
        writeRuns(pixels, runLength);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels"] = benchmark::Counter(
        static_cast<double>(pixels.size()) * static_cast<double>(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}

void screenWriter640x480(benchmark::State& state) {
    drawPicture(state, 640, 480, 0);
}
void screenWriter320x200(benchmark::State& state) {
    drawPicture(state, 320, 200, 0);
}
// Far wider and taller than the frame: most pixels are dropped.
void screenWriter4000x3000(benchmark::State& state) {
    drawPicture(state, 4000, 3000, 0, LongRunLength);
}
void orWriter640x480(benchmark::State& state) {
    drawPicture(state, 640, 480, ToBuffer);
}
void orWriterLongRuns640x480(benchmark::State& state) {
    drawPicture(state, 640, 480, ToBuffer, LongRunLength);
}
void replaceWriter640x480(benchmark::State& state) {
    drawPicture(state, 640, 480, ToBuffer | LaterImage);
}
void blockWriter320x200(benchmark::State& state) {
    drawPicture(state, 320, 200, ToBuffer);
}

// A full 256-entry table onto the sixteen registers: a fixed cost of every
// picture that is not dithered.
void mapFullColourTable(benchmark::State& state) {
    startMachine();
    setRasterDisplayMode(16);
    uint8_t table[3 * 256];
    for (size_t i = 0; i < sizeof table; ++i)
        table[i] = static_cast<uint8_t>(i * 37);
    for (auto _ : state) {
        registersUsed = 0;
        mapColourTable(table, 256, false);
        benchmark::DoNotOptimize(ColourIndexMap);
    }
}

void presentBufferedPicture(benchmark::State& state, uint16_t width, uint16_t height) {
    startMachine();
    setRasterDisplayMode(16);
    const std::vector<uint8_t> pixels = makePicture(width, height);
    prepareImageOutput(width, height, 0, width, 0, height, false, ToBuffer);
    writeRuns(pixels);
    for (auto _ : state) {
        showBufferedPicture();
        benchmark::ClobberMemory();
    }
}

void present640x480(benchmark::State& state) {
    presentBufferedPicture(state, 640, 480);
}
void present320x200(benchmark::State& state) {
    presentBufferedPicture(state, 320, 200);
}

} // namespace

BENCHMARK(screenWriter640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(screenWriter320x200)->Unit(benchmark::kMillisecond);
BENCHMARK(screenWriter4000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(orWriter640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(orWriterLongRuns640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(replaceWriter640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(blockWriter320x200)->Unit(benchmark::kMillisecond);
BENCHMARK(mapFullColourTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(present640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(present320x200)->Unit(benchmark::kMicrosecond);
