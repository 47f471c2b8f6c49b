// Every code loop the machine has against the plain reference decoder of
// tests/support/reference_lzw: the same pixels, the same verdict and the
// polls at the same pixels, whether pixels go on before each poll (a picture
// drawn onto the screen) or wait for a full stack (one decoded into the
// buffer). Over generated streams of every code width, clear codes at every
// table size, codes beyond the table and data without an end code; then over
// the public corpus where it is present. (The hostile files: tests/hostile.)
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "decoding.h"
#include "support/gif_fixtures.h"
#include "support/reference_check.h"
#include "support/reference_lzw.h"

namespace {

class ReferenceTest : public testing::Test {
  protected:
    void SetUp() override { prepareDecoder(); }
};

// Every pixel stored, and the rest only read through past none or a few.
void expectAsReference(const std::vector<uint8_t>& data, uint32_t imagePixels) {
    for (uint32_t storable : {UINT32_MAX, 0u, 777u}) {
        SCOPED_TRACE("storable pixels " + std::to_string(storable));
        EXPECT_EQ(loopsDifferFromReference(data, imagePixels, storable), "");
    }
}

// Codes as the decoder reads them: each at the width its table gives, in
// sub-blocks of random sizes. Mostly codes of the table (literals, entries,
// the entry about to be made), a share beyond it; a clear code whenever the
// table holds the next of the sizes given (then again from the first), and
// the end code after `count` codes unless endless.
std::vector<uint8_t> generatedStream(uint8_t minCodeSize, const std::vector<uint32_t>& clearSizes,
                                     int beyondPercent, size_t count, bool endCode, uint32_t seed) {
    std::mt19937 random(seed);
    const uint32_t clearCode = 1u << minCodeSize;
    uint32_t nextCode = clearCode + 2;
    uint32_t codeSize = minCodeSize + 1u;
    bool afterClear = true;
    size_t clearIndex = 0;
    std::vector<Code> codes{{uint16_t(clearCode), uint8_t(codeSize)}};
    for (size_t i = 0; i < count; ++i) {
        const uint32_t made = nextCode - clearCode - 2;
        if (!clearSizes.empty() && made == clearSizes[clearIndex % clearSizes.size()] &&
            !afterClear) {
            codes.push_back({uint16_t(clearCode), uint8_t(codeSize)});
            ++clearIndex;
            nextCode = clearCode + 2;
            codeSize = minCodeSize + 1u;
            afterClear = true;
            continue;
        }
        const uint32_t limit = 1u << codeSize;
        uint32_t code;
        if (int(random() % 100) < beyondPercent && nextCode < limit) {
            code = nextCode + random() % (limit - nextCode);
        } else if (random() % 4 == 0 || nextCode == clearCode + 2) {
            code = random() % clearCode;
        } else {
            const uint32_t highest = std::min(nextCode, 4095u);
            code = clearCode + 2 + random() % (highest - clearCode - 1);
        }
        codes.push_back({uint16_t(code), uint8_t(codeSize)});
        if (!afterClear && nextCode < 4096) {
            ++nextCode;
        }
        afterClear = false;
        if (nextCode == (1u << codeSize) && codeSize < 12) {
            ++codeSize;
        }
    }
    if (endCode) {
        codes.push_back({uint16_t(clearCode + 1), uint8_t(codeSize)});
    }
    std::vector<uint8_t> data = packCodes(minCodeSize, codes, 255, false);
    // The same bytes again, in sub-blocks of random sizes.
    std::vector<uint8_t> bytes;
    for (size_t at = 1; at < data.size();) {
        at += 1;
        const size_t size = std::min<size_t>(data[at - 1], data.size() - at);
        bytes.insert(bytes.end(), data.begin() + long(at), data.begin() + long(at + size));
        at += size;
    }
    std::vector<uint8_t> stream{minCodeSize};
    for (size_t at = 0; at < bytes.size();) {
        const size_t size = std::min<size_t>(1 + random() % 255, bytes.size() - at);
        stream.push_back(uint8_t(size));
        stream.insert(stream.end(), bytes.begin() + long(at), bytes.begin() + long(at + size));
        at += size;
    }
    stream.push_back(0);
    return stream;
}

TEST_F(ReferenceTest, GeneratedStreamsOfEveryCodeWidthDecodeAsTheReference) {
    for (uint8_t minCodeSize = 1; minCodeSize <= 11; ++minCodeSize) {
        SCOPED_TRACE("minimum code size " + std::to_string(minCodeSize));
        const uint32_t entries = 4096 - (1u << minCodeSize) - 2;
        // Clear codes at every table size up to 64 entries, at each one
        // around the sizes where the codes grow wider, at the full table
        // and a sample between (every size for one code size).
        std::vector<uint32_t> sizes;
        for (uint32_t size = 0; size <= std::min(64u, entries); ++size) {
            sizes.push_back(size);
        }
        for (uint32_t width = minCodeSize + 1u; width <= 12; ++width) {
            const uint32_t widening = (1u << width) - (1u << minCodeSize) - 2;
            for (uint32_t size = widening > 2 ? widening - 2 : 0;
                 size <= std::min(widening + 2, entries); ++size) {
                sizes.push_back(size);
            }
        }
        // With 8-bit literals, the commonest, every size there is.
        const uint32_t step = minCodeSize == 8 ? 1 : 97;
        for (uint32_t size = 65; size < entries; size += step) {
            sizes.push_back(size);
        }
        sizes.push_back(entries);
        size_t codes = 0;
        for (uint32_t size : sizes) {
            codes += size + 1;
        }
        // Every size once, a code in 20 beyond the table.
        expectAsReference(generatedStream(minCodeSize, sizes, 5, codes, true, minCodeSize),
                          UINT32_MAX);
        // A full table kept going without a clear code, and codes beyond the
        // table at every step.
        expectAsReference(generatedStream(minCodeSize, {}, 0, 9000, true, 100u + minCodeSize),
                          UINT32_MAX);
        expectAsReference(generatedStream(minCodeSize, {}, 100, 3000, true, 200u + minCodeSize),
                          UINT32_MAX);
        // Data without an end code: whole once every pixel came.
        const std::vector<uint8_t> endless =
            generatedStream(minCodeSize, {300}, 3, 5000, false, 300u + minCodeSize);
        const uint64_t given = referenceExpand(endless).decoded;
        for (uint64_t pixels : {given - 1, given, given + 1}) {
            SCOPED_TRACE("endless data, an image of " + std::to_string(pixels) + " pixels");
            expectAsReference(endless, uint32_t(pixels));
        }
    }
}

TEST_F(ReferenceTest, ReadThroughFromAnyPointDecodesAsTheReference) {
    // Nothing more storable from a spread of points: before the table is
    // full, while it is full and kept going without a clear code, between
    // clear codes; with and without an end code (whole only once every
    // pixel came, so every length counts).
    struct Stream {
        const char* name;
        std::vector<uint8_t> data;
    };
    const Stream streams[] = {
        {"full table kept going", generatedStream(8, {}, 0, 9000, true, 41)},
        {"full table kept going, no end code", generatedStream(8, {}, 2, 9000, false, 42)},
        {"clear codes, no end code", generatedStream(4, {100, 4000, 7}, 3, 9000, false, 43)},
    };
    for (const Stream& stream : streams) {
        SCOPED_TRACE(stream.name);
        const uint64_t given = referenceExpand(stream.data).decoded;
        for (uint64_t eighths = 1; eighths < 8; ++eighths) {
            const uint32_t storable = uint32_t(given * eighths / 8);
            SCOPED_TRACE("storable pixels " + std::to_string(storable));
            for (uint64_t pixels : {given - 1, given, given + 1}) {
                EXPECT_EQ(loopsDifferFromReference(stream.data, uint32_t(pixels), storable), "");
            }
        }
    }
}

// The data bytes of a generated stream (the end code among them), then
// junkBytes more, packed again into sub-blocks of blockSize, then the
// terminator.
std::vector<uint8_t> withJunkAfterTheCodes(const std::vector<uint8_t>& stream, size_t junkBytes,
                                           size_t blockSize) {
    std::vector<uint8_t> bytes;
    for (size_t at = 1; at < stream.size() && stream[at] != 0; at += 1 + stream[at]) {
        bytes.insert(bytes.end(), stream.begin() + long(at + 1),
                     stream.begin() + long(at + 1 + stream[at]));
    }
    for (size_t i = 0; i < junkBytes; ++i) {
        bytes.push_back(uint8_t(0x5A + 37 * i));
    }
    std::vector<uint8_t> packed{stream[0]};
    for (size_t at = 0; at < bytes.size(); at += blockSize) {
        const size_t size = std::min(blockSize, bytes.size() - at);
        packed.push_back(uint8_t(size));
        packed.insert(packed.end(), bytes.begin() + long(at), bytes.begin() + long(at + size));
    }
    packed.push_back(0);
    return packed;
}

TEST_F(ReferenceTest, TheInputIsLeftAsAFullExpansionLeavesItWhateverFollowsTheEndCode) {
    // After the end code the file's next block is read from wherever the
    // expansion left the input: in the sub-blocks after it if the code
    // buffer's last refill stopped there. Reading through from any point
    // must take the same bytes: long sub-blocks and short ones, the end
    // code before a whole code buffer of further data, and data spanning
    // two of the input buffer's 32,768-byte reads.
    const std::vector<uint8_t> codes = generatedStream(8, {}, 0, 30000, true, 45);
    const uint64_t given = referenceExpand(codes).decoded;
    for (size_t blockSize : {255, 64, 63, 1}) {
        for (size_t junk : {0, 1, 700, 3000}) {
            SCOPED_TRACE("sub-blocks of " + std::to_string(blockSize) + ", " +
                         std::to_string(junk) + " bytes after the codes");
            const std::vector<uint8_t> data = withJunkAfterTheCodes(codes, junk, blockSize);
            for (uint64_t storable : {uint64_t{0}, uint64_t{777}, given / 2}) {
                SCOPED_TRACE("storable pixels " + std::to_string(storable));
                EXPECT_EQ(loopsDifferFromReference(data, UINT32_MAX, uint32_t(storable)), "");
            }
        }
    }
}

TEST_F(ReferenceTest, DataCutAnywhereDecodeAsTheReference) {
    // A stream of short and long strings cut at every byte of its first
    // sub-blocks and at a sample of later ones.
    const std::vector<uint8_t> whole = generatedStream(8, {500, 3000}, 2, 6000, true, 17);
    for (size_t length = 0; length <= whole.size(); length += length < 600 ? 1 : 53) {
        SCOPED_TRACE("cut after " + std::to_string(length) + " bytes");
        expectAsReference(std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)),
                          UINT32_MAX);
    }
}

TEST_F(ReferenceTest, PublicCorpusDecodesAsTheReference) {
    std::filesystem::path corpus(VISTREL_CORPUS);
    if (!std::filesystem::exists(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    int images = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (entry.path().extension() != ".gif") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        for (const ImageData& image : imageDataOf(readFileBytes(entry.path()))) {
            expectAsReference(image.bytes, image.imagePixels);
            ++images;
        }
    }
    EXPECT_GT(images, 0);
}

} // namespace
