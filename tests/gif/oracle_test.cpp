// Pictures encoded by giflib (and by our own writer), decoded by ours and by
// giflib: every pixel index of every image equal, in the order the data code
// them. Encoders' files and the public corpus: tests/corpus.
#include <gtest/gtest.h>

#include <random>

#include "decoding.h"
#include "gif/decoder.h"
#include "platform/emulated_pc.h"
#include "selection/commands.h"
#include "support/gif_fixtures.h"

namespace {

class OracleTest : public testing::Test {
  protected:
    void SetUp() override { prepareDecoder(); }
};

std::vector<uint8_t> colourTable(int entries, int salt) {
    std::vector<uint8_t> table;
    for (int i = 0; i < entries; ++i) {
        table.push_back(uint8_t(i * 37 + salt));
        table.push_back(uint8_t(i * 11));
        table.push_back(uint8_t(255 - i));
    }
    return table;
}

// A photograph-like field: smooth gradients with noise, so strings vary in
// length and the table fills and clears.
GifImageDescription imageOf(uint16_t left, uint16_t top, uint16_t width, uint16_t height,
                            int colours, bool interlaced, uint32_t seed) {
    std::mt19937 random(seed);
    GifImageDescription image;
    image.left = left;
    image.top = top;
    image.width = width;
    image.height = height;
    image.interlaced = interlaced;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int value = (x / 7 + y / 5) + int(random() % 3);
            image.pixels.push_back(uint8_t(value % colours));
        }
    }
    return image;
}

struct OracleCase {
    const char* name;
    GifDescription description;
};

GifDescription single(uint16_t width, uint16_t height, int colours, bool interlaced) {
    GifDescription description;
    description.width = width;
    description.height = height;
    description.globalTable = colourTable(colours, 0);
    description.images.push_back(
        imageOf(0, 0, width, height, colours, interlaced, width * 7u + height));
    return description;
}

GifDescription layered() {
    GifDescription description;
    description.width = 300;
    description.height = 200;
    description.gif89a = true;
    description.globalTable = colourTable(4, 0);
    description.images.push_back(imageOf(0, 0, 300, 200, 4, false, 1));
    GifImageDescription local = imageOf(10, 20, 129, 77, 256, true, 2);
    local.localTable = colourTable(256, 9);
    description.images.push_back(local);
    GifImageDescription small = imageOf(250, 150, 50, 50, 16, false, 3);
    small.localTable = colourTable(16, 4);
    description.images.push_back(small);
    description.images.push_back(imageOf(1, 1, 3, 3, 4, true, 4));
    return description;
}

TEST_F(OracleTest, PicturesEncodedByGiflibDecodeToGiflibsPixels) {
    const OracleCase cases[] = {
        {"1 x 1, 2 colours", single(1, 1, 2, false)},
        {"2 x 2, 4 colours, interlaced", single(2, 2, 4, true)},
        {"17 x 3, 8 colours, interlaced", single(17, 3, 8, true)},
        {"1 x 333, interlaced", single(1, 333, 16, true)},
        {"640 x 480, 16 colours", single(640, 480, 16, false)},
        {"320 x 200, 256 colours, interlaced", single(320, 200, 256, true)},
        {"1000 x 700, 256 colours", single(1000, 700, 256, false)},
        {"four images, local tables of 256 and 16", layered()},
    };
    for (const OracleCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameAsGiflib(encodeWithGiflib(c.description));
        expectSameAsGiflib(encodeGif(c.description));
    }
}

TEST_F(OracleTest, WholeDecodeSucceedsOnGiflibsFiles) {
    for (uint8_t flags : {uint8_t{0xC0}, uint8_t{0x40}}) {
        std::vector<uint8_t> bytes = encodeWithGiflib(layered());
        DosHandle handle = openMemoryFileOf(bytes);
        EXPECT_EQ(decodePicture(handle, flags, pollDuringDecode), nullptr);
        closeFile(handle);
    }
}

TEST_F(OracleTest, ReaderRefillsAnywhereInTheImageDataChangeNothing) {
    // A comment extension of varying length moves the reader's 32,768-byte
    // refill to every kind of place in the image data: a size byte, a data
    // byte, the minimum code size, the terminator. Sub-blocks of 1, 64 and
    // 255 bytes vary where the code buffer's refills meet them.
    GifDescription description = single(200, 150, 256, false);
    const std::vector<uint8_t> pixels = description.images[0].pixels;
    description.images.clear();
    description.trailer = false;
    const std::vector<uint8_t> head = encodeGif(description);
    for (int blockSize : {1, 64, 255}) {
        std::vector<uint8_t> data = lzwImageData(pixels, 8, blockSize);
        for (size_t padding = 32768 - head.size() - 300; padding < 32768 - head.size() + 40;
             padding += 13) {
            SCOPED_TRACE("blocks of " + std::to_string(blockSize) + ", " + std::to_string(padding) +
                         " bytes of comment");
            std::vector<uint8_t> bytes = head;
            bytes.insert(bytes.end(), {0x21, 0xFE});
            for (size_t left = padding; left > 0;) {
                size_t size = std::min<size_t>(left, 255);
                bytes.push_back(uint8_t(size));
                bytes.insert(bytes.end(), size, uint8_t{'c'});
                left -= size;
            }
            bytes.push_back(0);
            bytes.insert(bytes.end(), {0x2C, 0, 0, 0, 0, 200, 0, 150, 0, 0});
            bytes.insert(bytes.end(), data.begin(), data.end());
            bytes.push_back(0x3B);
            Walk walk = walkFile(bytes);
            ASSERT_TRUE(walk.complete);
            ASSERT_EQ(walk.images.size(), 1u);
            ASSERT_EQ(walk.images[0].pixels, pixels);
        }
    }
}

} // namespace
