// Whole-file decode speed, ours against giflib: each file already in memory,
// decoded by decodePicture into the PlanarImageBuffer (as a decode-ahead
// does, through the real writers), by decodePicture onto the screen through
// the emulated adapter, and by giflib's DGifSlurp, interleaved round by
// round. Prints medians in microseconds, the median speedups of the rounds,
// and memory held against picture size. A file that fails to decode is
// marked with the result text and kept out of the geometric means.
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
#include "platform/power_on.h"
#include "raster/image_output.h"
#include "selection/commands.h"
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

// Asking the heap what it holds walks its bins, a third of a microsecond
// and more: inside the timed decodes that would weigh on a tiny file's
// times, ours and giflib's alike, so the heap is asked only in one decode of
// each road made for it, apart from the timed ones.
bool measuringHeap = false;

size_t heapInUse() {
    return measuringHeap ? mallinfo2().uordblks : 0;
}

// One decode: the heap it held at its peak, its result; or a sample of
// decodes: the time a decode too. A road itself reads no clock: two clock
// reads around every decode of a sample were about 1.5 % of a 32 x 32
// thumbnail's decode, ours and giflib's alike, and no part of either.
struct Run {
    double us = 0;
    size_t heapBytes = 0;
    // null on success, else the decoder's (or giflib's) result text
    const char* failure = nullptr;
    uint32_t pixels = 0;
};

// A tiny file decodes in microseconds, below the clock's resolution and
// noise: each sample repeats the decode until it has lasted this long.
constexpr double SampleMicroseconds = 2000;

Run decodeOurs(const std::vector<uint8_t>& bytes, uint8_t flags) {
    Run run;
    size_t heapBefore = heapInUse();
    DosHandle handle = openMemoryFile(bytes.data(), static_cast<uint32_t>(bytes.size()));
    DecodeResult result = decodePicture(handle, flags, pollDuringDecode);
    closeFile(handle);
    run.heapBytes = heapInUse() - std::min(heapInUse(), heapBefore);
    run.failure = result;
    return run;
}

// Into the PlanarImageBuffer, as a decode-ahead does.
Run decodeToBuffer(const std::vector<uint8_t>& bytes) {
    return decodeOurs(bytes, ToBuffer | ForceMode);
}

// Straight onto the screen through the emulated adapter, as the single
// picture is drawn; the mode is set once, on the first decode.
Run decodeToScreen(const std::vector<uint8_t>& bytes) {
    return decodeOurs(bytes, 0);
}

void discardRun(const uint8_t*, uint16_t) {}

// Every image of the file handed to expand with the input at its data, the
// file's blocks walked with the decoder's own readers; false at the first
// block or image that fails.
template <typename Expand> bool forEachImage(const std::vector<uint8_t>& bytes, Expand expand) {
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
            ok = introducer == ImageSeparator && readImageHeader(count) &&
                 expand(uint32_t{imageDescriptor.imageWidth} * imageDescriptor.imageHeight);
        }
    }
    closeFile(handle);
    return ok;
}

Run expandStoring(const std::vector<uint8_t>& bytes, uint32_t storablePixels) {
    Run run;
    const bool ok = forEachImage(bytes, [storablePixels](uint32_t imagePixels) {
        ImageExpansion expansion;
        expansion.writer = discardRun;
        expansion.poll = pollDuringDecode;
        expansion.storablePixels = storablePixels;
        expansion.imagePixels = imagePixels;
        expansion.loop = fastestCodeLoop();
        return expandImageData(expansion);
    });
    run.failure = ok ? nullptr : "expansion failed";
    return run;
}

// The decompressor alone: every image expanded into a writer that keeps
// nothing. Every pixel is expanded, none only read through as a decode does
// below the last line it can store, so for a picture taller than the frame
// this takes longer than the whole decode.
Run expandOnly(const std::vector<uint8_t>& bytes) {
    return expandStoring(bytes, UINT32_MAX);
}

// The other extreme: nothing storable, every code only read through.
Run readThroughOnly(const std::vector<uint8_t>& bytes) {
    return expandStoring(bytes, 0);
}

// Every image's data bytes, the sub-blocks' size bytes taken out, and four
// zero bytes after them.
std::vector<std::vector<uint8_t>> imageDataBytes(const std::vector<uint8_t>& bytes) {
    std::vector<std::vector<uint8_t>> images;
    forEachImage(bytes, [&images](uint32_t) {
        std::vector<uint8_t> data;
        uint16_t value = 0;
        if (!nextByte(value)) {
            return false;
        }
        data.push_back(static_cast<uint8_t>(value));
        for (;;) {
            uint16_t size = 0;
            if (!nextByte(size) || size == 0) {
                break;
            }
            const size_t at = data.size();
            data.resize(at + size);
            if (!readBytes(data.data() + at, size)) {
                data.resize(at);
                break;
            }
        }
        // room for a whole word's load at the last code
        data.insert(data.end(), 4, 0);
        images.push_back(std::move(data));
        return true;
    });
    return images;
}

// The floor a read-through is held against: a loop that only follows the
// codes' widths (clear codes, the end code, the table's growth) over data
// already gathered, no lengths, no polls, no refills, its state in full-width
// words as the read-through's. Gives the codes.
uint64_t followWidths(const std::vector<uint8_t>& data) {
    if (data.size() < 5 || data[0] < 1 || data[0] > 11) {
        return 0;
    }
    const uint64_t minCodeSize = data[0];
    const uint64_t clearCode = uint64_t{1} << minCodeSize;
    // A code starting before this bit lies inside the data.
    const uint64_t ends = (data.size() - 5) * 8;
    const uint8_t* const codes = data.data() + 1;
    uint64_t codeSize = minCodeSize + 1;
    uint64_t codeMask = 2 * clearCode - 1;
    uint64_t nextCode = clearCode + 2;
    // after a clear code: the next code makes no entry
    uint64_t makes = 0;
    uint64_t count = 0;
    for (uint64_t bit = 0; bit + codeSize <= ends;) {
        uint32_t window = 0;
        std::memcpy(&window, codes + (bit >> 3), sizeof window);
        const uint64_t code = uint64_t{window >> (bit & 7)} & codeMask;
        bit += codeSize;
        ++count;
        if (code - clearCode < 2) [[unlikely]] {
            if (code != clearCode) {
                break;
            }
            codeSize = minCodeSize + 1;
            codeMask = 2 * clearCode - 1;
            nextCode = clearCode + 2;
            makes = 0;
            continue;
        }
        nextCode += makes;
        makes = 1;
        if (nextCode > codeMask) [[unlikely]] {
            if (codeSize < 12) {
                ++codeSize;
                codeMask = 2 * codeMask + 1;
            } else {
                nextCode = 4096;
                makes = 0;
            }
        }
    }
    return count;
}

Run decodeGiflib(const std::vector<uint8_t>& bytes) {
    Run run;
    size_t heapBefore = heapInUse();
    MemoryInput input{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, readInput, &error);
    if (gif == nullptr) {
        run.failure = GifErrorString(error);
    } else {
        if (DGifSlurp(gif) != GIF_OK)
            run.failure = GifErrorString(gif->Error);
        // giflib holds every image until the file is closed: its peak.
        run.heapBytes = heapInUse() - std::min(heapInUse(), heapBefore);
        for (int i = 0; run.failure == nullptr && i < gif->ImageCount; ++i) {
            run.pixels += static_cast<uint32_t>(gif->SavedImages[i].ImageDesc.Width *
                                                gif->SavedImages[i].ImageDesc.Height);
        }
        DGifCloseFile(gif, &error);
    }
    return run;
}

using Decode = Run (*)(const std::vector<uint8_t>&);

// The time of one decode alone, in microseconds.
double timedOnce(Decode road, const std::vector<uint8_t>& bytes) {
    const auto start = Clock::now();
    road(bytes);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// How many decodes a sample of this file needs to last SampleMicroseconds,
// judged from one timed decode of the slowest road.
int repeatsFor(const std::vector<uint8_t>& bytes, const std::vector<Decode>& roads) {
    double slowestUs = 0;
    for (Decode road : roads)
        slowestUs = std::max(slowestUs, timedOnce(road, bytes));
    double fastestUs = slowestUs;
    for (Decode road : roads)
        fastestUs = std::min(fastestUs, timedOnce(road, bytes));
    if (fastestUs <= 0)
        return 1000;
    return std::max(1, static_cast<int>(std::ceil(SampleMicroseconds / fastestUs)));
}

// One sample: repeats decodes back to back; the time per decode, the largest
// heap held, the first failure.
Run sample(Decode road, const std::vector<uint8_t>& bytes, int repeats) {
    Run total;
    auto start = Clock::now();
    for (int i = 0; i < repeats; ++i) {
        const Run one = road(bytes);
        total.heapBytes = std::max(total.heapBytes, one.heapBytes);
        if (total.failure == nullptr)
            total.failure = one.failure;
        total.pixels = one.pixels;
    }
    total.us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / repeats;
    return total;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int usage() {
    std::fprintf(stderr, "usage: vistrel-bench [--rounds N] [--loop portable|fastest] [--profile "
                         "buffer|screen|giflib|lzw|through [--decodes N]] "
                         "FILE...\n");
    return 2;
}

// For a profiler: one road alone, each file decoded over and over (1,000
// samples' worth, about two seconds of a small file and 1,000 decodes of a
// large one, unless told how many times), the time a decode printed. The read-through's also a
// code, beside the floor of a loop that only follows widths over the same data, alone and
// after the file's reads (the read-through's own reads cost about as much).
int profileRoad(Decode road, const std::vector<std::string>& files, int decodes) {
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        const int repeats =
            decodes > 0 ? decodes : std::max(1, static_cast<int>(1000 * repeatsFor(bytes, {road})));
        const Run run = sample(road, bytes, repeats);
        std::printf("%s %.2f us a decode over %d decodes %s", file.c_str(), run.us, repeats,
                    run.failure == nullptr ? "ok" : run.failure);
        if (road == readThroughOnly) {
            const std::vector<std::vector<uint8_t>> images = imageDataBytes(bytes);
            uint64_t codes = 0;
            const auto start = Clock::now();
            for (int i = 0; i < repeats; ++i) {
                codes = 0;
                for (const std::vector<uint8_t>& data : images) {
                    codes += followWidths(data);
                }
            }
            const double floorUs =
                std::chrono::duration<double, std::micro>(Clock::now() - start).count() / repeats;
            // The same with the file's reads, which the floor leaves out:
            // before each pass the whole file copied in blocks of the input
            // buffer's size, as a read from memory (or a kernel's from its
            // cache) copies it.
            std::vector<uint8_t> block(InputBufferBytes);
            uint64_t followed = 0;
            const auto readStart = Clock::now();
            for (int i = 0; i < repeats; ++i) {
                for (size_t at = 0; at < bytes.size(); at += InputBufferBytes) {
                    std::memcpy(block.data(), bytes.data() + at,
                                std::min<size_t>(InputBufferBytes, bytes.size() - at));
                    asm volatile("" : : "r"(block.data()) : "memory");
                }
                for (const std::vector<uint8_t>& data : images) {
                    followed += followWidths(data);
                }
            }
            asm volatile("" : : "r"(followed));
            const double withReadsUs =
                std::chrono::duration<double, std::micro>(Clock::now() - readStart).count() /
                repeats;
            std::printf(", %llu codes, %.3f ns a code (widths alone %.3f, with the file's reads "
                        "%.3f)",
                        static_cast<unsigned long long>(codes), 1000 * run.us / double(codes),
                        1000 * floorUs / double(codes), 1000 * withReadsUs / double(codes));
        }
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    Decode profiled = nullptr;
    int decodes = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--loop") == 0 && i + 1 < argc) {
            const std::string loop = argv[++i];
            if (loop != "portable" && loop != "fastest")
                return usage();
            holdToPortableLoop(loop == "portable");
        } else if (std::strcmp(argv[i], "--decodes") == 0 && i + 1 < argc) {
            decodes = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--profile") == 0 && i + 1 < argc) {
            const std::string road = argv[++i];
            profiled = road == "buffer"    ? decodeToBuffer
                       : road == "screen"  ? decodeToScreen
                       : road == "giflib"  ? decodeGiflib
                       : road == "lzw"     ? expandOnly
                       : road == "through" ? readThroughOnly
                                           : nullptr;
            if (profiled == nullptr)
                return usage();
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
    if (profiled != nullptr)
        return profileRoad(profiled, files, decodes);

    std::printf("# FILE pixels buffer_us screen_us giflib_us speedup screen_speedup lzw_only_us "
                "ours_peak_KiB giflib_peak_KiB repeats result\n");
    // The roads in the order of a round; which goes first alternates.
    const std::vector<Decode> roads = {decodeToBuffer, decodeToScreen, decodeGiflib, expandOnly};
    double bufferLogSum = 0;
    double screenLogSum = 0;
    int measured = 0;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "vistrel-bench: cannot read %s\n", file.c_str());
            continue;
        }
        const int repeats = repeatsFor(bytes, roads);
        std::vector<std::vector<double>> times(roads.size());
        Run runs[4];
        size_t heaps[4] = {};
        std::string failure;
        // Speedups paired within each round, whose samples follow each other
        // closely: the load of a shared machine drifts less within a round.
        std::vector<double> bufferRatios, screenRatios;
        for (int round = 0; round < rounds; ++round) {
            for (size_t k = 0; k < roads.size(); ++k) {
                const size_t r = round % 2 == 0 ? k : roads.size() - 1 - k;
                runs[r] = sample(roads[r], bytes, repeats);
                times[r].push_back(runs[r].us);
                if (failure.empty() && r != 3 && runs[r].failure != nullptr)
                    failure = std::string(r == 2 ? "giflib: " : "ours: ") + runs[r].failure;
            }
            bufferRatios.push_back(runs[2].us / runs[0].us);
            screenRatios.push_back(runs[2].us / runs[1].us);
        }
        measuringHeap = true;
        for (size_t r = 0; r < 3; ++r)
            heaps[r] = roads[r](bytes).heapBytes;
        measuringHeap = false;
        const double bufferUs = median(times[0]);
        const double screenUs = median(times[1]);
        const double giflibUs = median(times[2]);
        const double speedup = median(bufferRatios);
        const double screenSpeedup = median(screenRatios);
        std::printf("%s %u %.1f %.1f %.1f %.2f %.2f %.1f %.1f %.1f %d %s\n", file.c_str(),
                    runs[2].pixels, bufferUs, screenUs, giflibUs, speedup, screenSpeedup,
                    median(times[3]), double(OurFixedBytes + std::max(heaps[0], heaps[1])) / 1024,
                    double(heaps[2]) / 1024, repeats, failure.empty() ? "ok" : failure.c_str());
        // A decode that fails stops early: its time says nothing of speed.
        if (!failure.empty())
            continue;
        bufferLogSum += std::log(speedup);
        screenLogSum += std::log(screenSpeedup);
        ++measured;
    }
    if (measured == 0) {
        return 1;
    }
    std::printf("geomean speedup %.2f, screen road %.2f, over %d files decoded\n",
                std::exp(bufferLogSum / measured), std::exp(screenLogSum / measured), measured);
    return 0;
}
