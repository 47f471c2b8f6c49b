// The fixture writer checked against giflib, so the decoder's tests stand on
// an encoder that is known to be right.
#include <gtest/gtest.h>

#include "support/gif_fixtures.h"

namespace {

struct PictureCase {
    const char* name;
    uint16_t width;
    uint16_t height;
    int colours;
    bool interlaced;
};

GifDescription pictureOf(const PictureCase& c) {
    GifDescription description;
    description.width = c.width;
    description.height = c.height;
    for (int i = 0; i < c.colours; ++i) {
        description.globalTable.insert(description.globalTable.end(),
                                       {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    }
    GifImageDescription image;
    image.width = c.width;
    image.height = c.height;
    image.interlaced = c.interlaced;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // runs and noise both, so strings grow and the table fills
            int value = (x / 5 + y) % 3 == 0 ? (x * 31 + y * 17 + x * y) : y;
            image.pixels.push_back(uint8_t(value % c.colours));
        }
    }
    description.images.push_back(image);
    return description;
}

TEST(GifFixtures, OurWriterAndGiflibsAgreeWithGiflibsDecoder) {
    const PictureCase cases[] = {
        {"one pixel", 1, 1, 2, false},           {"two colours interlaced", 37, 23, 2, true},
        {"sixteen colours", 120, 90, 16, false}, {"full table, clear codes", 1000, 700, 256, false},
        {"interlaced 256", 301, 211, 256, true},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        GifDescription description = pictureOf(c);
        for (const auto& bytes : {encodeGif(description), encodeWithGiflib(description)}) {
            GiflibPicture decoded = decodeWithGiflib(bytes);
            ASSERT_TRUE(decoded.ok);
            ASSERT_EQ(decoded.images.size(), 1u);
            EXPECT_EQ(decoded.images[0].interlaced, c.interlaced);
            EXPECT_EQ(decoded.images[0].pixels, description.images[0].pixels);
        }
    }
}

TEST(GifFixtures, FullTableWithoutClearCodeStillDecodesInGiflib) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 200000; ++i) {
        pixels.push_back(uint8_t((i * 7919 + i / 13) % 256));
    }
    GifDescription description;
    description.width = 500;
    description.height = 400;
    for (int i = 0; i < 256; ++i) {
        description.globalTable.insert(description.globalTable.end(),
                                       {uint8_t(i), uint8_t(i), uint8_t(i)});
    }
    std::vector<uint8_t> bytes = encodeGif(description);
    bytes.pop_back();
    const uint8_t descriptor[] = {0x2C, 0, 0, 0, 0, 0xF4, 0x01, 0x90, 0x01, 0};
    bytes.insert(bytes.end(), std::begin(descriptor), std::end(descriptor));
    std::vector<uint8_t> data = lzwImageData(pixels, 8, 255, false);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(0x3B);
    GiflibPicture decoded = decodeWithGiflib(bytes);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.images.at(0).pixels, pixels);
}

} // namespace
