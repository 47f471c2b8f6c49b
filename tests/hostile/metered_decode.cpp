// The hostile-file tests' decode with its work counted, and the GIF builder.
#include "metered_decode.h"

#include <gtest/gtest.h>

#include "gif/decoder.h"
#include "gif/gif_blocks.h"
#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/power_on.h"
#include "raster/presentation.h"
#include "selection/commands.h"
#include "shell/entry.h"
#include "support/fixed_results.h"
#include "support/gif_fixtures.h"

namespace {

uint64_t pollsSeen = 0;

void countPoll() {
    ++pollsSeen;
}

// Bytes a DOS read of the reader asks for.
constexpr uint64_t ReadBlockBytes = 32768;
// Reads that find the end of the file: the one that ends a full last block,
// then one by each reader that meets the end (the image data, the block loop).
constexpr uint64_t FailedReads = 4;
// Worst LZW amplification: pixels per byte of data, 4,096 pixels for each
// code of 3 bits.
constexpr uint64_t PixelsPerDataByte = 4096 * 8 / 3 + 1;
// Video memory accesses per stored screen pixel: a latch read and a write.
constexpr uint64_t AccessesPerPixel = 2;
// Mode sets, palette loads, Set/Reset set-up of a few images.
constexpr uint64_t FixedScreenWork = 4096;
// Polls made by one code-buffer refill, counted generously.
constexpr uint64_t PollsPerRefill = 8;
constexpr uint64_t DataBytesPerRefill = 61;

} // namespace

void prepareHostileDecode(DisplayMode mode) {
    static bool ready = false;
    if (!ready) {
        powerOnPc();
        ASSERT_EQ(reserveBuffers(mode), 0);
        ready = true;
    }
    hostHooks.poll = countPoll;
    setRasterDisplayMode(mode);
}

MeteredDecode meteredDecode(const Bytes& bytes, uint8_t flags) {
    static const uint8_t nothing = 0;
    const DosHandle handle = openMemoryFile(bytes.empty() ? &nothing : bytes.data(),
                                            static_cast<uint32_t>(bytes.size()));
    EXPECT_NE(handle, NoHandle);
    const uint64_t workBefore = emulatedPc.activity.work;
    pollsSeen = 0;
    MeteredDecode decode;
    decode.result = decodePicture(handle, flags, pollDuringDecode);
    decode.work = emulatedPc.activity.work - workBefore;
    decode.polls = pollsSeen;
    closeFile(handle);
    return decode;
}

std::string describe(DecodeResult result) {
    return result == nullptr ? std::string("(picture)") : std::string(result);
}

uint64_t workBound(size_t size, bool toScreen) {
    const uint64_t reads = size / ReadBlockBytes + FailedReads;
    if (!toScreen) {
        return reads;
    }
    return reads + AccessesPerPixel * PixelsPerDataByte * size + FixedScreenWork;
}

uint64_t pollBound(size_t size) {
    return PollsPerRefill * (size / DataBytesPerRefill + size / 10 + 2);
}

Bytes littleEndian(uint16_t value) {
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}

namespace {

void append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// 2^bits entries; none for bits 0.
void appendTable(Bytes& to, int bits, uint8_t tint) {
    for (int entry = 0; bits > 0 && entry < (1 << bits); ++entry) {
        append(to, {static_cast<uint8_t>(entry * 37), tint, static_cast<uint8_t>(255 - entry)});
    }
}

// The size bits of a packed byte for a table of 2^bits entries.
uint8_t tableFlags(int bits) {
    return bits == 0 ? 0 : static_cast<uint8_t>(0x80 | (bits - 1));
}

} // namespace

void addHead(BuiltGif& gif, uint16_t width, uint16_t height, int tableBits) {
    GifPart part{PartKind::Head, gif.bytes.size()};
    append(gif.bytes, {'G', 'I', 'F', '8', '9', 'a'});
    append(gif.bytes, littleEndian(width));
    append(gif.bytes, littleEndian(height));
    append(gif.bytes, {tableFlags(tableBits), 0, 0});
    appendTable(gif.bytes, tableBits, 0x40);
    part.end = gif.bytes.size();
    gif.parts.push_back(part);
}

void addExtension(BuiltGif& gif, uint8_t label, const std::vector<int>& subBlocks) {
    GifPart part{PartKind::Extension, gif.bytes.size()};
    append(gif.bytes, {ExtensionIntroducer, label});
    for (int size : subBlocks) {
        gif.bytes.push_back(static_cast<uint8_t>(size));
        gif.bytes.insert(gif.bytes.end(), static_cast<size_t>(size), uint8_t{'e'});
    }
    gif.bytes.push_back(0);
    part.end = gif.bytes.size();
    gif.parts.push_back(part);
}

void addImage(BuiltGif& gif, uint16_t left, uint16_t top, uint16_t width, uint16_t height,
              int colours, int localBits, bool interlaced, int blockSize) {
    GifPart part{PartKind::Image, gif.bytes.size()};
    for (const GifPart& earlier : gif.parts) {
        part.imageNumber += earlier.kind == PartKind::Image ? 1 : 0;
    }
    gif.bytes.push_back(ImageSeparator);
    append(gif.bytes, littleEndian(left));
    append(gif.bytes, littleEndian(top));
    append(gif.bytes, littleEndian(width));
    append(gif.bytes, littleEndian(height));
    gif.bytes.push_back(
        static_cast<uint8_t>(tableFlags(localBits) | (interlaced ? InterlacedImage : 0)));
    appendTable(gif.bytes, localBits, 0xA0);
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<uint8_t>((x / 2 + y * 3 + (x * y) / 5) % colours));
        }
    }
    uint8_t minCodeSize = 2;
    while ((1 << minCodeSize) < colours) {
        ++minCodeSize;
    }
    part.dataBegin = gif.bytes.size();
    append(gif.bytes, lzwImageData(pixels, minCodeSize, blockSize));
    part.terminator = gif.bytes.size() - 1;
    part.end = gif.bytes.size();
    gif.parts.push_back(part);
}

void addTrailer(BuiltGif& gif) {
    GifPart part{PartKind::Trailer, gif.bytes.size()};
    gif.bytes.push_back(GifTrailer);
    part.end = gif.bytes.size();
    gif.parts.push_back(part);
}
