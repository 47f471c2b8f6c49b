// The clear before a file's first image: however little of the buffer it
// zeroes, every byte that the pictures before it set must be zero after it.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "colour/dither.h"
#include "random_images.h"
#include "raster/line_stepping.h"
#include "raster_fixture.h"
#include "viewer/settings.h"

namespace {

using BufferClear = RasterTest;

// Where the first set byte of the buffer lies, or "" when it is all zero.
std::string firstSetByte() {
    for (size_t i = 0; i < PlanarImageBufferBytes; ++i)
        if (PlanarImageBuffer[i] != 0) {
            std::ostringstream out;
            out << "buffer line " << i / 320 << " plane " << i % 320 / 80 << " byte " << i % 80
                << " is " << int{PlanarImageBuffer[i]};
            return out.str();
        }
    return "";
}

// Every pixel stored sets each of its bits: no byte an image reaches stays
// zero by chance, whatever its layout.
void setEveryPatternBit() {
    for (auto& pattern : PixelPatternTable)
        pattern = 0xFFFF;
}

// Prepares an image on the buffer: the clear, for a first image.
void prepare(const Placement& p) {
    prepareImageOutput(p.screenWidth, p.screenHeight, p.left, p.width, p.top, p.height,
                       p.interlaced, p.later ? ToBuffer | LaterImage : ToBuffer);
}

// Hands the image prepared pixelCount pixels of colour 15.
void writeColour15(size_t pixelCount) {
    const std::vector<uint8_t> pixels(pixelCount, 15);
    for (size_t at = 0; at < pixels.size(); at += 1000)
        currentRunWriter(pixels.data() + at,
                         static_cast<uint16_t>(std::min<size_t>(1000, pixels.size() - at)));
}

TEST_F(BufferClear, LeavesNothingOfTheFilesBefore) {
    struct Image {
        Placement placement;
        // lines of data, more than the image's height to run on below it
        uint32_t dataLines;
    };
    struct Row {
        const char* fault;
        std::vector<Image> images;
    };
    // Each row a file (a first image, then later ones), followed by a small
    // file in the top-left corner whose clear must undo the whole row.
    const Row rows[] = {
        {"every line whole", {{{640, 480, 0, 0, 640, 480, false, false}, 480}}},
        {"partial bytes at both ends of each line",
         {{{640, 480, 131, 3, 250, 5, false, false}, 5}}},
        {"blocks at an offset, two buffer lines each",
         {{{320, 200, 100, 50, 37, 10, false, false}, 10}}},
        {"blocks ending at the logical width and the last logical line",
         {{{320, 200, 300, 236, 20, 4, false, false}, 4}}},
        {"lines ending in the first byte of a 16-byte piece of the row",
         {{{640, 480, 0, 30, 130, 3, false, false}, 3}}},
        {"data below the image down to the last logical line",
         {{{640, 480, 600, 470, 30, 2, false, false}, 40}}},
        {"interlaced, every pass", {{{640, 350, 17, 200, 90, 13, true, false}, 13}}},
        {"a picture wider than the logical width",
         {{{1024, 768, 500, 10, 1024, 3, false, false}, 3}}},
        {"a later image wider and lower than the first",
         {{{640, 480, 0, 0, 8, 8, false, false}, 8},
          {{640, 480, 200, 300, 400, 6, false, true}, 6}}},
        {"a later image left of and above the first",
         {{{320, 200, 200, 100, 4, 4, false, false}, 4},
          {{320, 200, 0, 0, 300, 2, false, true}, 2}}},
    };
    const Placement small{320, 200, 0, 0, 36, 28, false, false};
    setEveryPatternBit();
    for (const Row& r : rows) {
        // Whatever the row before left, its first image starts on a zero buffer.
        writerState.clearedBuffer = nullptr;
        for (const Image& image : r.images) {
            prepare(image.placement);
            writeColour15(size_t{image.placement.width} * image.dataLines);
        }
        // An image whose data end at once: its end zeroes what its lines
        // would have stored whole.
        prepare(small);
        finishImageOutput();
        EXPECT_EQ(firstSetByte(), "") << r.fault;
    }
}

TEST_F(BufferClear, ClearsAFreshlyReservedBufferWhole) {
    // Memory just handed out holds whatever was there before.
    emulatedPc.memory.paragraphsFree = 0x2580;
    ASSERT_TRUE(reserveImageBuffer());
    std::memset(PlanarImageBuffer, 0xA5, PlanarImageBufferBytes);
    prepare({320, 200, 0, 0, 36, 28, false, false});
    EXPECT_EQ(firstSetByte(), "");
}

TEST_F(BufferClear, LeavesNothingOfRandomFilesBefore) {
    const uint16_t screens[][2] = {{640, 480}, {640, 350}, {1024, 768}, {640, 200},
                                   {320, 200}, {320, 240}, {160, 120}};
    RandomImages images(20261221);
    setEveryPatternBit();
    writerState.clearedBuffer = nullptr;
    std::string before = "nothing";
    for (int file = 0; file < 300; ++file) {
        Placement first = images.placement(screens, 900, 60);
        first.later = false;
        prepare(first);
        finishImageOutput();
        ASSERT_EQ(firstSetByte(), "") << "file " << file << " after " << before;
        before.clear();
        const uint32_t laterImages = images.upTo(3) == 0 ? 1 + images.upTo(1) : 0;
        for (uint32_t n = 0; n <= laterImages; ++n) {
            Placement p = first;
            if (n != 0) {
                p = images.placement(screens, 900, 60);
                p.screenWidth = first.screenWidth;
                p.screenHeight = first.screenHeight;
                p.later = true;
                prepare(p);
            }
            const size_t pixelCount = images.pixels(p).size();
            writeColour15(pixelCount);
            before += (n == 0 ? "" : ", then ") + describe(p, pixelCount);
        }
    }
}

} // namespace
