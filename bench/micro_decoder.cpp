// decodePicture into the buffer and onto the emulated screen, beside giflib's
// DGifSlurp on the same bytes, in pixels per second.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gif/decoder.h"
#include "gif/input_reader.h"
#include "gif/lzw.h"
#include "raster/image_output.h"
#include "platform/emulated_pc.h"
#include "shell/entry.h"

namespace {

// A width x height picture of 256 colours with gradients and noise, as a
// GIF file made by giflib.
std::vector<uint8_t> makeGif(int width, int height) {
    static std::vector<uint8_t> out;
    out.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&out, [](GifFileType* file, const GifByteType* bytes, int count) {
        auto* sink = static_cast<std::vector<uint8_t>*>(file->UserData);
        sink->insert(sink->end(), bytes, bytes + count);
        return count;
    }, &error);
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i) {
        colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> line(size_t(width), 0);
    uint32_t noise = 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            line[size_t(x)] = GifPixelType((x / 9 + y / 7 + (noise >> 29)) & 0xFF);
        }
        EGifPutLine(gif, line.data(), width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

void startMachine() {
    static bool started = false;
    if (!started) {
        powerOnPc();
        reserveBuffers(16);
        started = true;
    }
}

struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void decodeOurs(benchmark::State& state, uint8_t flags) {
    startMachine();
    int width = int(state.range(0));
    int height = int(state.range(1));
    std::vector<uint8_t> bytes = makeGif(width, height);
    for (auto _ : state) {
        DosHandle handle = openMemoryFile(bytes.data(), uint32_t(bytes.size()));
        benchmark::DoNotOptimize(decodePicture(handle, flags));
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
    std::vector<uint8_t> bytes = makeGif(width, height);
    for (auto _ : state) {
        DosHandle handle = openMemoryFile(bytes.data(), uint32_t(bytes.size()));
        attachInput(handle);
        uint16_t count = 0;
        uint16_t introducer = 0;
        bool ok = readScreenHeader(count) && nextByte(introducer) && readImageHeader(count);
        currentRunWriter = discardRun;
        storablePixels = UINT32_MAX;
        benchmark::DoNotOptimize(ok && expandImageData());
        closeFile(handle);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void giflibSlurp(benchmark::State& state) {
    int width = int(state.range(0));
    int height = int(state.range(1));
    std::vector<uint8_t> bytes = makeGif(width, height);
    for (auto _ : state) {
        MemoryInput input{&bytes, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&input, [](GifFileType* file, GifByteType* to, int count) {
            auto* in = static_cast<MemoryInput*>(file->UserData);
            size_t taken = std::min(in->bytes->size() - in->at, size_t(count));
            std::memcpy(to, in->bytes->data() + in->at, taken);
            in->at += taken;
            return int(taken);
        }, &error);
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
