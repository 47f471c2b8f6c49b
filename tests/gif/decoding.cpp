// Shared helpers of the decoder tests.
#include "decoding.h"

#include <gtest/gtest.h>

#include "colour/palette_mapping.h"
#include "gif/decoder.h"
#include "gif/gif_blocks.h"
#include "gif/input_reader.h"
#include "gif/lzw.h"
#include "platform/power_on.h"
#include "raster/image_output.h"
#include "selection/commands.h"
#include "support/gif_fixtures.h"

Recording recording;
ImageExpansion testExpansion;

void clearRecording() {
    recording.pixels.clear();
    recording.runs.clear();
}

void recordRun(const uint8_t* pixels, uint16_t count) {
    recording.pixels.insert(recording.pixels.end(), pixels, pixels + count);
    recording.runs.push_back(count);
}

void prepareDecoder() {
    static bool ready = false;
    if (!ready) {
        powerOnPc();
        ASSERT_TRUE(reserveInputBuffer());
        ASSERT_TRUE(reserveImageBuffer());
        ready = true;
    }
    for (int i = 0; i < 256; ++i) {
        ColourIndexMap[i] = static_cast<uint8_t>(i);
    }
    currentRunWriter = recordRun;
    testExpansion = ImageExpansion{};
    testExpansion.writer = recordRun;
    testExpansion.poll = pollDuringDecode;
    testExpansion.loop = fastestCodeLoop();
    clearRecording();
}

DosHandle openMemoryFileOf(const std::vector<uint8_t>& bytes) {
    // An empty vector has no storage; the file still needs an address.
    static const uint8_t nothing = 0;
    return openMemoryFile(bytes.empty() ? &nothing : bytes.data(),
                          static_cast<uint32_t>(bytes.size()));
}

void attachBytes(const std::vector<uint8_t>& bytes) {
    // DOS has few handles: each test file closes the one before.
    static DosHandle handle = NoHandle;
    closeFile(handle);
    handle = openMemoryFileOf(bytes);
    ASSERT_NE(handle, NoHandle);
    attachInput(handle);
}

std::vector<uint8_t> packCodes(uint8_t minCodeSize, const std::vector<Code>& codes, int blockSize,
                               bool terminator) {
    std::vector<uint8_t> packed;
    uint32_t pending = 0;
    int pendingBits = 0;
    for (const Code& code : codes) {
        pending |= uint32_t{code.value} << pendingBits;
        pendingBits += code.width;
        while (pendingBits >= 8) {
            packed.push_back(static_cast<uint8_t>(pending));
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    if (pendingBits > 0) {
        packed.push_back(static_cast<uint8_t>(pending));
    }
    std::vector<uint8_t> data{minCodeSize};
    for (size_t at = 0; at < packed.size(); at += size_t(blockSize)) {
        size_t size = std::min(packed.size() - at, size_t(blockSize));
        data.push_back(static_cast<uint8_t>(size));
        data.insert(data.end(), packed.begin() + long(at), packed.begin() + long(at + size));
    }
    if (terminator) {
        data.push_back(0);
    }
    return data;
}

Expansion expandAlone(const std::vector<uint8_t>& imageData) {
    constexpr uint8_t Sentinel = 0xA5;
    std::vector<uint8_t> bytes = imageData;
    bytes.push_back(Sentinel);
    attachBytes(bytes);
    Expansion result;
    result.ok = expandImageData(testExpansion);
    uint16_t next = 0;
    result.sentinelNext = nextByte(next) && next == Sentinel;
    return result;
}

Walk walkFile(const std::vector<uint8_t>& bytes) {
    Walk walk;
    attachBytes(bytes);
    uint16_t count = 0;
    if (!readScreenHeader(count)) {
        return walk;
    }
    for (;;) {
        uint16_t introducer = 0;
        if (!nextByte(introducer)) {
            return walk;
        }
        if (introducer == GifTrailer) {
            walk.complete = true;
            return walk;
        }
        if (introducer == ExtensionIntroducer) {
            if (!skipExtension()) {
                return walk;
            }
            continue;
        }
        if (introducer != ImageSeparator || !readImageHeader(count)) {
            return walk;
        }
        clearRecording();
        WalkedImage image;
        image.width = imageDescriptor.imageWidth;
        image.height = imageDescriptor.imageHeight;
        image.interlaced = (imageDescriptor.imageFlags & InterlacedImage) != 0;
        image.expanded = expandImageData(testExpansion);
        image.pixels = recording.pixels;
        walk.images.push_back(std::move(image));
        if (!walk.images.back().expanded) {
            return walk;
        }
    }
}

std::vector<uint8_t> inCodedOrder(const std::vector<uint8_t>& displayOrder, uint16_t width,
                                  uint16_t height, bool interlaced) {
    if (!interlaced) {
        return displayOrder;
    }
    std::vector<uint8_t> coded;
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < height; y += steps[pass]) {
            auto row = displayOrder.begin() + long(y) * width;
            coded.insert(coded.end(), row, row + width);
        }
    }
    return coded;
}

void expectSameAsGiflib(const std::vector<uint8_t>& bytes) {
    GiflibPicture oracle = decodeWithGiflib(bytes);
    ASSERT_TRUE(oracle.ok);
    Walk walk = walkFile(bytes);
    EXPECT_TRUE(walk.complete);
    ASSERT_EQ(walk.images.size(), oracle.images.size());
    for (size_t i = 0; i < walk.images.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const GiflibImage& theirs = oracle.images[i];
        EXPECT_TRUE(walk.images[i].expanded);
        ASSERT_EQ(walk.images[i].pixels,
                  inCodedOrder(theirs.pixels, theirs.width, theirs.height, theirs.interlaced));
    }
}
