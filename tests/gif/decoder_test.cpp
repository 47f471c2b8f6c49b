// decodePicture: every result text from byte-exact files, the flags and
// colour tables it hands on, and hostile files that must end in a fixed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "colour/dither_table.h"
#include "colour/palette_mapping.h"
#include "decoding.h"
#include "gif/decoder.h"
#include "gif/lzw.h"
#include "platform/emulated_pc.h"
#include "raster/image_output.h"
#include "raster/presentation.h"
#include "selection/commands.h"
#include "support/gif_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes cut(Bytes bytes, size_t dropped) {
    bytes.resize(bytes.size() - dropped);
    return bytes;
}

Bytes word(uint16_t value) {
    return {uint8_t(value & 0xFF), uint8_t(value >> 8)};
}

// Header and screen descriptor; a table of 2^(n+1) grey entries when flags
// has bit 7.
Bytes screen(const char* signature, uint16_t width, uint16_t height, uint8_t flags,
             uint8_t background = 0) {
    Bytes bytes(signature, signature + std::strlen(signature));
    bytes = bytes + word(width) + word(height) + Bytes{flags, background, 0};
    if (flags & 0x80) {
        for (int i = 0; i < (2 << (flags & 7)); ++i) {
            bytes = bytes + Bytes{uint8_t(i * 40), uint8_t(i * 40), uint8_t(i * 40)};
        }
    }
    return bytes;
}

Bytes plainScreen() {
    return screen("GIF89a", 8, 4, 0x80);
}

Bytes descriptor(uint16_t width, uint16_t height, uint8_t flags = 0) {
    return Bytes{0x2C} + word(0) + word(0) + word(width) + word(height) + Bytes{flags};
}

// A well-formed image of width x height pixels of colours 0-3.
Bytes image(uint16_t width, uint16_t height, uint8_t flags = 0) {
    Bytes pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.push_back(uint8_t(i % 3));
    }
    Bytes bytes = descriptor(width, height, flags);
    if (flags & 0x80) {
        for (int i = 0; i < (2 << (flags & 7)); ++i) {
            bytes = bytes + Bytes{255, uint8_t(i * 60), 0};
        }
    }
    return bytes + lzwImageData(pixels, 2);
}

Bytes extension(uint8_t label, const std::vector<int>& subBlocks) {
    Bytes bytes{0x21, label};
    for (int size : subBlocks) {
        bytes.push_back(uint8_t(size));
        bytes.insert(bytes.end(), size_t(size), uint8_t{'x'});
    }
    bytes.push_back(0);
    return bytes;
}

const Bytes Trailer{0x3B};

// count sub-blocks of 255 bytes that look like nothing the file could hold
// next: each starts with an image separator.
Bytes junkSubBlocks(int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        bytes = bytes + Bytes{255} + Bytes(255, 0x2C);
    }
    return bytes;
}

class DecoderTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { prepareDecoder(); }
    DecodeResult decode(const Bytes& bytes, uint8_t flags = 0xC0) {
        kept = bytes;
        DosHandle handle = openMemoryFileOf(kept);
        DecodeResult result = decodePicture(handle, flags, pollDuringDecode);
        closeFile(handle);
        return result;
    }
    Bytes kept;
};

struct ResultCase {
    const char* name;
    Bytes bytes;
    const char* expected; // nullptr: success
};

TEST_F(DecoderTest, EveryFileEndsInItsResult) {
    const ResultCase cases[] = {
        {"trailer right after the screen", plainScreen() + Trailer, nullptr},
        {"lower-case signature, any version", screen("gif00x", 8, 4, 0x80) + image(8, 4) + Trailer,
         nullptr},
        {"mixed-case signature", screen("Gif87a", 8, 4, 0) + image(8, 4) + Trailer, nullptr},
        {"signature GIX", screen("GIX89a", 8, 4, 0x80) + image(8, 4) + Trailer, "+Not a GIF File"},
        {"empty file", {}, "+Not a GIF File"},
        {"file of 5 bytes", Bytes{'G', 'I', 'F', '8', '9'}, "+Not a GIF File"},
        {"screen descriptor cut short", cut(screen("GIF89a", 8, 4, 0), 1), "+Not a GIF File"},
        {"global table cut short", cut(screen("GIF89a", 8, 4, 0x87), 1), "+Not a GIF File"},
        {"ends after a screen without global table", screen("GIF89a", 8, 4, 0),
         "+Early End of File"},
        {"first block byte 0x41", plainScreen() + Bytes{0x41}, "Bad seperator character 'A'"},
        {"bad separator after an image", plainScreen() + image(8, 4) + Bytes{'x'},
         "Bad seperator character 'x'"},
        {"one image, no trailer", plainScreen() + image(8, 4), "Early End of File"},
        {"two extensions before the image, one of 255-byte sub-blocks",
         plainScreen() + extension(0xFE, {255, 255, 3}) + extension(0xF9, {4}) + image(8, 4) +
             Trailer,
         nullptr},
        {"extensions after the last image",
         plainScreen() + image(8, 4) + extension(0x01, {12, 1}) + Trailer, nullptr},
        {"image descriptor cut short", plainScreen() + cut(descriptor(8, 4), 1),
         "+Error Reading Image Head"},
        {"local table cut short, first image", plainScreen() + cut(image(8, 4, 0x81), 16 + 5),
         "+Error Reading Image Head"},
        {"local table cut short, second image",
         plainScreen() + image(8, 4) + cut(image(8, 4, 0x81), 16 + 5), "Error Reading Image Head"},
        {"extension label missing", plainScreen() + Bytes{0x21}, "+Error Reading Extension Block"},
        {"extension cut inside a sub-block", plainScreen() + cut(extension(0xFE, {200}), 10),
         "+Error Reading Extension Block"},
        {"extension without its zero size byte", plainScreen() + cut(extension(0xFE, {20}), 1),
         "+Error Reading Extension Block"},
        {"extension cut after an image", plainScreen() + image(8, 4) + cut(extension(0xFE, {9}), 3),
         "Error Reading Extension Block"},
        {"image data cut short", plainScreen() + cut(image(8, 4), 3), "Error Expanding Data"},
        {"image data without minimum code size", plainScreen() + descriptor(8, 4),
         "Error Expanding Data"},
        {"minimum code size 0", plainScreen() + descriptor(8, 4) + Bytes{0, 1, 0, 0} + Trailer,
         "Error Expanding Data"},
        {"minimum code size 12",
         plainScreen() + descriptor(8, 4) + Bytes{12, 2, 0, 0x10, 0} + Trailer,
         "Error Expanding Data"},
        {"minimum code size 255", plainScreen() + descriptor(8, 4) + Bytes{255, 1, 0, 0} + Trailer,
         "Error Expanding Data"},
        {"sub-blocks after the end code, more than a code buffer takes",
         plainScreen() + cut(image(8, 4), 1) + junkSubBlocks(8) + Bytes{0} + image(8, 4) + Trailer,
         nullptr},
        {"sub-blocks after the end code until the file ends",
         plainScreen() + cut(image(8, 4), 1) + junkSubBlocks(8), "Early End of File"},
        {"sub-blocks until the file just ends",
         plainScreen() + descriptor(8, 4) + Bytes{2, 255} + Bytes(255, 0x00) + Bytes{255} +
             Bytes(100, 0x00),
         "Error Expanding Data"},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeResult result = decode(c.bytes);
        if (c.expected == nullptr) {
            EXPECT_EQ(result, nullptr) << result;
        } else {
            ASSERT_NE(result, nullptr);
            EXPECT_STREQ(result, c.expected);
        }
    }
}

TEST_F(DecoderTest, PictureStartedOnlyOnceAnImageReachedTheDecompressor) {
    EXPECT_NE(decode(plainScreen() + Bytes{0x21}), nullptr);
    EXPECT_FALSE(decoderState.pictureStarted);
    EXPECT_NE(decode(plainScreen() + cut(image(8, 4), 3)), nullptr);
    EXPECT_TRUE(decoderState.pictureStarted);
}

TEST_F(DecoderTest, LaterImagesArePreparedWithLaterImageAndWithoutForceMode) {
    struct FlagCase {
        uint8_t given;
        uint8_t after;
    };
    for (FlagCase c :
         {FlagCase{0xC0, 0x81}, FlagCase{0x80, 0x81}, FlagCase{0x40, 0x01}, FlagCase{0x00, 0x01}}) {
        SCOPED_TRACE("flags " + std::to_string(c.given));
        EXPECT_EQ(decode(plainScreen() + image(8, 4) + image(4, 2) + Trailer, c.given), nullptr);
        EXPECT_EQ(decoderState.decodeFlags, c.after);
        EXPECT_EQ(decode(plainScreen() + Trailer, c.given), nullptr);
        EXPECT_EQ(decoderState.decodeFlags, c.given) << "no image, flags as given";
    }
}

// The driver decides once per file whether the picture is dithered: the
// fixed palette replaces the mapped one exactly when the screen is small, the
// picture goes into the buffer, and the display mode expands it.
TEST_F(DecoderTest, DitherOnlyForSmallBufferedPicturesWithExpansion) {
    struct Row {
        uint16_t width, height;
        uint8_t flags;
        DisplayMode mode;
        bool dither;
    };
    const Row rows[] = {
        {320, 240, ToBuffer, 16, true},
        {321, 240, ToBuffer, 16, false},
        {320, 241, ToBuffer, 16, false},
        {320, 200, 0, 16, false},
        {320, 200, ToBuffer | ForceMode, 18, true},
        {320, 200, ToBuffer, NoExpansion, false},
        {16, 16, ToBuffer, VegaMode480, true},
    };
    for (const Row& r : rows) {
        setRasterDisplayMode(r.mode);
        // One bright red table entry: mapped, it takes register 0 as EGA colour 4.
        Bytes bytes = screen("GIF89a", r.width, r.height, 0) + Bytes{255, 0, 0, 255, 0, 0};
        bytes[10] = 0x80;
        ASSERT_EQ(decode(bytes + Trailer, r.flags), nullptr);
        const bool fixedPalette =
            registersUsed == 0 &&
            std::equal(DitherPalette.begin(), DitherPalette.end(), PaletteRegisters);
        EXPECT_EQ(fixedPalette, r.dither)
            << r.width << "x" << r.height << " flags " << int(r.flags) << " mode " << int(r.mode);
    }
    setRasterDisplayMode(16);
}

TEST_F(DecoderTest, ImageWithoutLocalTableAfterOneWithGetsTheGlobalColoursBack) {
    // global: black, white; the first image's local table: bright red,
    // green, blue, yellow. The second image uses the global table again.
    Bytes global = screen("GIF89a", 8, 4, 0) + Bytes{0, 0, 0, 255, 255, 255};
    global[10] = 0x80;
    Bytes local = descriptor(8, 4, 0x81) + Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0} +
                  lzwImageData(Bytes(32, 1), 2);
    // Drawn onto the screen: a buffered picture this small would be dithered.
    ASSERT_EQ(decode(global + local + image(8, 4) + Trailer, 0x40), nullptr);
    EXPECT_EQ(PaletteRegisters[ColourIndexMap[0]], 0) << "index 0 is black again";
    EXPECT_EQ(PaletteRegisters[ColourIndexMap[1]], 63) << "index 1 is white again";
}

TEST_F(DecoderTest, BadSeparatorTextCarriesTheLatestByte) {
    DecodeResult first = decode(plainScreen() + Bytes{'Q'});
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "Bad seperator character 'Q'");
    EXPECT_STREQ(decode(plainScreen() + Bytes{0x7F}), "Bad seperator character '\x7F'");
}

TEST_F(DecoderTest, HostileFilesEndInAFixedTextWithWorkBoundedBySize) {
    // Long strings at 12 bits with no clear code, for a 10 x 10 image: the
    // data would expand to 200 million pixels.
    std::vector<Code> codes{{4, 3}, {0, 3}};
    uint16_t next = 6;
    uint8_t width = 3;
    for (uint16_t code = 6; code <= 4095; ++code) {
        codes.push_back({code, width});
        if (++next >= (1u << width) && width < 12) {
            ++width;
        }
    }
    Bytes amplifier = packCodes(2, codes);
    amplifier.pop_back();
    for (int block = 0; block < 2000; ++block) {
        // 255 bytes of 12-bit codes 4095 (0xFFF...) in each sub-block
        amplifier = amplifier + Bytes{255} + Bytes(255, 0xFF);
    }
    amplifier.push_back(0);

    // Entries built on a first code that names no entry, which walked as
    // prefix chains would go round in a loop (see the decompressor's tests).
    std::vector<Code> loop{{256, 9}, {300, 9}};
    for (int entry = 258; entry < 299; ++entry) {
        loop.push_back({1, 9});
    }
    loop.insert(loop.end(), {{258, 9}, {1, 9}, {258, 9}, {257, 9}});
    // Codes 7 (3 bits), then 15 (4 bits) without a clear code: each beyond
    // the table, each taken as nextCode: 36 pixels in all before the data end
    // without an end code.
    const Bytes beyondTheTable = Bytes{2, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0};

    const ResultCase cases[] = {
        {"screen of 65535 x 65535", screen("GIF89a", 65535, 65535, 0x80) + image(8, 4) + Trailer,
         nullptr},
        {"image of 65535 x 65535 with a few pixels of data",
         plainScreen() + descriptor(65535, 65535) + lzwImageData(Bytes(50, 2), 2) + Trailer,
         nullptr},
        {"image of width 0",
         plainScreen() + descriptor(0, 10) + lzwImageData(Bytes(50, 2), 2) + Trailer, nullptr},
        // Data without an end code make a whole image once they have given
        // its every pixel; fewer, and the expansion fails.
        {"long strings without end code, more than the image holds",
         plainScreen() + descriptor(10, 10) + amplifier + Trailer, nullptr},
        {"entries that would loop as prefix chains",
         screen("GIF89a", 8, 4, 0x87) + descriptor(8, 4) + packCodes(8, loop) + Trailer, nullptr},
        {"code beyond the table at every step, enough pixels",
         plainScreen() + descriptor(8, 4) + beyondTheTable + Trailer, nullptr},
        {"code beyond the table at every step, too few pixels",
         plainScreen() + descriptor(8, 5) + beyondTheTable + Trailer, "Error Expanding Data"},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint8_t flags : {uint8_t{0xC0}, uint8_t{0x40}}) {
            DecodeResult result = decode(c.bytes, flags);
            if (c.expected == nullptr) {
                EXPECT_EQ(result, nullptr) << result;
            } else {
                ASSERT_NE(result, nullptr);
                EXPECT_STREQ(result, c.expected);
            }
        }
    }
    EXPECT_EQ(decoderState.image.imagePixels, 8u * 5u);
    EXPECT_EQ(decoderState.image.storablePixels, 8u * 240u)
        << "the last image's bound: width x the logical lines";
}

TEST_F(DecoderTest, OnlyAPictureDrawnOnTheScreenIsHandedOnAtEveryPoll) {
    // The screen must be as far as the data whenever the user is served; a
    // buffer is seen only once its picture is whole.
    const Bytes file = plainScreen() + descriptor(8, 4) + lzwImageData(Bytes(32, 1), 2) + Trailer;
    for (uint8_t flags : {uint8_t{0x40}, uint8_t{0xC0}, uint8_t{0x40}}) {
        SCOPED_TRACE(int(flags));
        EXPECT_EQ(decode(file, flags), nullptr);
        EXPECT_EQ(decoderState.image.handOnBeforePoll, (flags & ToBuffer) == 0);
    }
}

} // namespace
