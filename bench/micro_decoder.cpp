// decodePicture into the buffer and onto the emulated screen, beside giflib's
// DGifSlurp on the same bytes, in pixels per second.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gif/decoder.h"
#include "gif/gif_blocks.h"
#include "gif/input_reader.h"
#include "gif/lzw.h"
#include "platform/emulated_pc.h"
#include "raster/image_output.h"
#include "shell/entry.h"

#include "bench_pictures.h"
#include "selection/commands.h"

namespace {

struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void decodeOurs(benchmark::State& state, uint8_t flags) {
    startMachine();
    int width = int(state.range(0));
    int height = int(state.range(1));
    std::vector<uint8_t> bytes = noisyGif(width, height);
    for (auto _ : state) {
        DosHandle handle = openMemoryFile(bytes.data(), uint32_t(bytes.size()));
        benchmark::DoNotOptimize(decodePicture(handle, flags, pollDuringDecode));
        closeFile(handle);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void decodeIntoBuffer(benchmark::State& state) {
    decodeOurs(state, ToBuffer | ForceMode);
}

void decodeOntoScreen(benchmark::State& state) {
    decodeOurs(state, ForceMode);
}

void discardRun(const uint8_t*, uint16_t) {}

// The decompressor alone: the image data of the same file expanded into a
// writer that keeps nothing.
void expandOnly(benchmark::State& state) {
    startMachine();
    int width = int(state.range(0));
    int height = int(state.range(1));
    std::vector<uint8_t> bytes = noisyGif(width, height);
    for (auto _ : state) {
        DosHandle handle = openMemoryFile(bytes.data(), uint32_t(bytes.size()));
        attachInput(handle);
        uint16_t count = 0;
        uint16_t introducer = 0;
        bool ok = readScreenHeader(count) && nextByte(introducer) && readImageHeader(count);
        ImageExpansion expansion;
        expansion.writer = discardRun;
        expansion.poll = pollDuringDecode;
        expansion.imagePixels = uint32_t(width * height);
        expansion.loop = fastestCodeLoop();
        benchmark::DoNotOptimize(ok && expandImageData(expansion));
        closeFile(handle);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void giflibSlurp(benchmark::State& state) {
    int width = int(state.range(0));
    int height = int(state.range(1));
    std::vector<uint8_t> bytes = noisyGif(width, height);
    for (auto _ : state) {
        MemoryInput input{&bytes, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(
            &input,
            [](GifFileType* file, GifByteType* to, int count) {
                auto* in = static_cast<MemoryInput*>(file->UserData);
                size_t taken = std::min(in->bytes->size() - in->at, size_t(count));
                std::memcpy(to, in->bytes->data() + in->at, taken);
                in->at += taken;
                return int(taken);
            },
            &error);
        benchmark::DoNotOptimize(DGifSlurp(gif));
        DGifCloseFile(gif, &error);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void pictureSizes(benchmark::internal::Benchmark* bench) {
    bench->Args({320, 200})->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(decodeIntoBuffer)->Apply(pictureSizes);
BENCHMARK(decodeOntoScreen)->Apply(pictureSizes);
BENCHMARK(expandOnly)->Apply(pictureSizes);
BENCHMARK(giflibSlurp)->Apply(pictureSizes);
