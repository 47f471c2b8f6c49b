// Whole-file decode speed, ours against giflib: each file already in memory,
// decoded by decodePicture into the PlanarImageBuffer (as a decode-ahead
// does, through the real writers) and by giflib's DGifSlurp, interleaved
// round by round. Prints medians, the speedup, and memory held against
// picture size.
#include <gif_lib.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colour/palette_mapping.h"
#include "gif/decoder.h"
#include "gif/gif_blocks.h"
#include "gif/input_reader.h"
#include "gif/lzw.h"
#include "platform/emulated_pc.h"
#include "raster/image_output.h"
#include "shell/entry.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every buffer and table the decode uses, reserved once and the same for any
// picture size.
constexpr size_t OurFixedBytes = InputBufferBytes + PlanarImageBufferBytes + LzwTableBytes +
                                 sizeof GlobalColourTable + sizeof LocalColourTable +
                                 sizeof ColourIndexMap;

struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

int readInput(GifFileType* gif, GifByteType* destination, int count) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    size_t taken = std::min(input->bytes->size() - input->at, static_cast<size_t>(count));
    std::memcpy(destination, input->bytes->data() + input->at, taken);
    input->at += taken;
    return static_cast<int>(taken);
}

size_t heapInUse() {
    return mallinfo2().uordblks;
}

struct Run {
    double ms = 0;
    size_t heapBytes = 0;
    bool ok = false;
    uint32_t pixels = 0;
};

Run decodeOurs(const std::vector<uint8_t>& bytes) {
    Run run;
    size_t heapBefore = heapInUse();
    auto start = Clock::now();
    DosHandle handle = openMemoryFile(bytes.data(), static_cast<uint32_t>(bytes.size()));
    DecodeResult result = decodePicture(handle, ToBuffer | ForceMode);
    closeFile(handle);
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.heapBytes = heapInUse() - std::min(heapInUse(), heapBefore);
    run.ok = result == nullptr;
    return run;
}

void discardRun(const uint8_t*, uint16_t) {}

// The decompressor alone: the file's blocks walked with the decoder's own
// readers, every image expanded into a writer that keeps nothing.
Run expandOnly(const std::vector<uint8_t>& bytes) {
    Run run;
    auto start = Clock::now();
    DosHandle handle = openMemoryFile(bytes.data(), static_cast<uint32_t>(bytes.size()));
    attachInput(handle);
    uint16_t count = 0;
    bool ok = readScreenHeader(count);
    while (ok) {
        uint16_t introducer = 0;
        if (!nextByte(introducer) || introducer == GifTrailer) {
            break;
        }
        if (introducer == ExtensionIntroducer) {
            ok = skipExtension();
        } else {
            ok = introducer == ImageSeparator && readImageHeader(count);
            currentRunWriter = discardRun;
            storablePixels = UINT32_MAX;
            ok = ok && expandImageData();
        }
    }
    closeFile(handle);
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.ok = ok;
    return run;
}

Run decodeGiflib(const std::vector<uint8_t>& bytes) {
    Run run;
    size_t heapBefore = heapInUse();
    auto start = Clock::now();
    MemoryInput input{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, readInput, &error);
    if (gif != nullptr) {
        run.ok = DGifSlurp(gif) == GIF_OK;
        // giflib holds every image until the file is closed: its peak.
        run.heapBytes = heapInUse() - std::min(heapInUse(), heapBefore);
        for (int i = 0; run.ok && i < gif->ImageCount; ++i) {
            run.pixels += static_cast<uint32_t>(gif->SavedImages[i].ImageDesc.Width *
                                                gif->SavedImages[i].ImageDesc.Height);
        }
        DGifCloseFile(gif, &error);
    }
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int usage() {
    std::fprintf(stderr, "usage: vistrel-bench [--rounds N] FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (argv[i][0] == '-') {
            return usage();
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty() || rounds < 1) {
        return usage();
    }
    powerOnPc();
    if (reserveBuffers(16) != 0) {
        std::fprintf(stderr, "vistrel-bench: buffers could not be reserved\n");
        return 1;
    }

    std::printf(
        "# FILE ours_ms giflib_ms speedup pixels ours_peak_KiB giflib_peak_KiB lzw_only_ms\n");
    double logSum = 0;
    int measured = 0;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "vistrel-bench: cannot read %s\n", file.c_str());
            continue;
        }
        std::vector<double> ours, theirs, expanded;
        size_t oursHeap = 0, theirsHeap = 0;
        uint32_t pixels = 0;
        bool ok = true;
        // One unmeasured decode each, then alternate which goes first.
        decodeOurs(bytes);
        decodeGiflib(bytes);
        for (int round = 0; round < rounds; ++round) {
            Run a, b;
            if (round % 2 == 0) {
                a = decodeOurs(bytes);
                b = decodeGiflib(bytes);
            } else {
                b = decodeGiflib(bytes);
                a = decodeOurs(bytes);
            }
            expanded.push_back(expandOnly(bytes).ms);
            ok = ok && a.ok && b.ok;
            ours.push_back(a.ms);
            theirs.push_back(b.ms);
            oursHeap = std::max(oursHeap, a.heapBytes);
            theirsHeap = std::max(theirsHeap, b.heapBytes);
            pixels = b.pixels;
        }
        double oursMs = median(ours);
        double theirsMs = median(theirs);
        double speedup = theirsMs / oursMs;
        std::printf("%s %.3f %.3f %.2f %u %.1f %.1f %.3f%s\n", file.c_str(), oursMs, theirsMs,
                    speedup, pixels, double(OurFixedBytes + oursHeap) / 1024,
                    double(theirsHeap) / 1024, median(expanded), ok ? "" : " (a decode failed)");
        logSum += std::log(speedup);
        ++measured;
    }
    if (measured == 0) {
        return 1;
    }
    std::printf("geomean speedup %.2f\n", std::exp(logSum / measured));
    return 0;
}
