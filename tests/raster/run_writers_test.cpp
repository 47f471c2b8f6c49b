// The pixel-run writers against the buffer and screen layouts.
#include <algorithm>
#include <vector>

#include "colour/dither.h"
#include "platform/display_adapter.h"
#include "raster_fixture.h"
#include "viewer/settings.h"

namespace {

using RunWriters = RasterTest;

struct Picture {
    uint16_t screenWidth, screenHeight;
};

void prepare(Picture screen, uint16_t left, uint16_t top, uint16_t width, uint16_t height,
             uint8_t flags, bool interlaced = false) {
    prepareImageOutput(screen.screenWidth, screen.screenHeight, left, width, top, height,
                       interlaced, flags);
}

TEST_F(RunWriters, OrWriterSetsPlaneBitsWhateverTheRunLengths) {
    // An image at left 3, top 2, 10 x 3, values 0-15 repeating.
    std::vector<uint8_t> pixels(30);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i % 16);
    for (size_t run : {1u, 7u, 30u}) {
        std::memset(testImageBuffer, 0, PlanarImageBufferBytes);
        prepare({640, 480}, 3, 2, 10, 3, ToBuffer);
        writePixels(pixels, run);
        for (uint32_t y = 0; y < 6; ++y)
            for (uint32_t x = 0; x < 16; ++x) {
                const bool inside = y >= 2 && y < 5 && x >= 3 && x < 13;
                const int expected = inside ? pixels[(y - 2) * 10 + (x - 3)] : 0;
                ASSERT_EQ(bufferColour(y, x), expected)
                    << "run " << run << " line " << y << " column " << x;
            }
    }
    EXPECT_TRUE(guardIntact());
}

TEST_F(RunWriters, ReplaceWriterOverwritesALaterImageIncludingZero) {
    prepare({640, 480}, 0, 0, 16, 2, ToBuffer);
    writePixels(std::vector<uint8_t>(32, 15));
    prepare({640, 480}, 4, 1, 3, 1, ToBuffer | LaterImage);
    writePixels({0, 5, 10});
    const int expectedLine1[16] = {15, 15, 15, 15, 0, 5, 10, 15, 15, 15, 15, 15, 15, 15, 15, 15};
    for (uint32_t x = 0; x < 16; ++x) {
        EXPECT_EQ(bufferColour(0, x), 15) << "column " << x;
        EXPECT_EQ(bufferColour(1, x), expectedLine1[x]) << "column " << x;
    }
}

TEST_F(RunWriters, BlockWriterPlacesThePatternInTwoBufferLines) {
    initPatternTable();
    // top-left 1, bottom-left 2, top-right 3, bottom-right 4
    PixelPatternTable[1] = 0x4321;
    prepare({320, 200}, 4, 3, 2, 1, ToBuffer);
    ASSERT_TRUE(outputGeometry.blockMode);
    writePixels({1, 15});
    // Logical line 3 is buffer lines 6 and 7; column 4 is byte 1, bits 0x80 and 0x40.
    EXPECT_EQ(bufferColour(6, 8), 1);
    EXPECT_EQ(bufferColour(7, 8), 2);
    EXPECT_EQ(bufferColour(6, 9), 3);
    EXPECT_EQ(bufferColour(7, 9), 4);
    for (uint32_t line : {6u, 7u})
        for (uint32_t x : {10u, 11u})
            EXPECT_EQ(bufferColour(line, x), 15) << "line " << line << " column " << x;
    for (uint32_t line : {5u, 8u})
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(bufferColour(line, x), 0);
    EXPECT_EQ(bufferColour(6, 7), 0);
    EXPECT_EQ(bufferColour(6, 12), 0);
}

TEST_F(RunWriters, LaterBlockImageReplacesWholeBlocksOnly) {
    initPatternTable();
    prepare({320, 200}, 0, 0, 4, 1, ToBuffer);
    writePixels({15, 15, 15, 15});
    PixelPatternTable[2] = 0x0900; // only the top-right pixel, colour 9
    prepare({320, 200}, 1, 0, 2, 1, ToBuffer | LaterImage);
    ASSERT_TRUE(outputGeometry.blockMode);
    writePixels({0, 2});
    const int top[8] = {15, 15, 0, 0, 0, 9, 15, 15};
    const int bottom[8] = {15, 15, 0, 0, 0, 0, 15, 15};
    for (uint32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(bufferColour(0, x), top[x]) << "column " << x;
        EXPECT_EQ(bufferColour(1, x), bottom[x]) << "column " << x;
    }
}

// The GIF interlace order by its four passes, written out pass by pass.
std::vector<int> interlaceOrder(int height) {
    std::vector<int> rows;
    for (int r = 0; r < height; r += 8)
        rows.push_back(r);
    for (int r = 4; r < height; r += 8)
        rows.push_back(r);
    for (int r = 2; r < height; r += 4)
        rows.push_back(r);
    for (int r = 1; r < height; r += 2)
        rows.push_back(r);
    return rows;
}

TEST_F(RunWriters, InterlacedRowsFollowTheFourPasses) {
    EXPECT_EQ(interlaceOrder(8), (std::vector<int>{0, 4, 2, 6, 1, 3, 5, 7}));
    for (int height : {1, 2, 3, 4, 5, 7, 8, 9, 13, 15}) {
        std::memset(testImageBuffer, 0, PlanarImageBufferBytes);
        const uint16_t top = 10;
        prepare({640, 480}, 0, top, 1, static_cast<uint16_t>(height), ToBuffer, true);
        // The n-th row received gets value n + 1; five pixels too many follow.
        std::vector<uint8_t> pixels;
        for (int n = 0; n < height; ++n)
            pixels.push_back(static_cast<uint8_t>(n + 1));
        pixels.insert(pixels.end(), 5, 15);
        writePixels(pixels, 3);
        const auto order = interlaceOrder(height);
        for (int n = 0; n < height; ++n)
            EXPECT_EQ(bufferColour(top + static_cast<uint32_t>(order[static_cast<size_t>(n)]), 0),
                      n + 1)
                << "height " << height << " row " << order[static_cast<size_t>(n)];
        for (uint32_t y = 0; y < 40; ++y)
            if (y < top || y >= top + static_cast<uint32_t>(height))
                EXPECT_EQ(bufferColour(y, 0), 0) << "height " << height << " line " << y;
    }
}

TEST_F(RunWriters, ExcessDataFillsLinesBelowDownToTheLastLogicalLine) {
    prepare({640, 480}, 2, 476, 2, 2, ToBuffer);
    writePixels(std::vector<uint8_t>(2 * 100, 7));
    for (uint32_t y = 476; y < 480; ++y) {
        EXPECT_EQ(bufferColour(y, 2), 7) << "line " << y;
        EXPECT_EQ(bufferColour(y, 3), 7) << "line " << y;
        EXPECT_EQ(bufferColour(y, 4), 0) << "line " << y;
    }
    EXPECT_TRUE(guardIntact());
}

TEST_F(RunWriters, ColumnsAndLinesBeyondTheFrameAreDropped) {
    // 1024 x 768: columns from 640 and lines from 480 on fall away.
    prepare({1024, 768}, 0, 478, 1024, 4, ToBuffer);
    std::vector<uint8_t> pixels;
    for (int line = 0; line < 4; ++line)
        for (int x = 0; x < 1024; ++x)
            pixels.push_back(static_cast<uint8_t>(x < 640 ? (line + 1) : 15));
    writePixels(pixels, 333);
    for (uint32_t x = 0; x < 640; ++x) {
        ASSERT_EQ(bufferColour(478, x), 1) << "column " << x;
        ASSERT_EQ(bufferColour(479, x), 2) << "column " << x;
    }
    EXPECT_TRUE(guardIntact());
}

TEST_F(RunWriters, ImagesOutsideTheFrameStoreNothing) {
    struct Row {
        uint16_t left, top, width, height;
        // buffer bytes set by three lines of colour 15
        size_t bytesSet;
    };
    // An image starting at column 639 keeps its first pixel on each of the three
    // lines (the third lies below the image), one byte in each plane.
    const Row rows[] = {{700, 0, 10, 10, 0},
                        {0, 480, 10, 10, 0},
                        {65000, 0, 1000, 3, 0},
                        {639, 0, 65535, 2, 12},
                        {0, 65530, 4, 20, 0}};
    for (const Row& r : rows) {
        std::memset(testImageBuffer, 0, PlanarImageBufferBytes);
        prepare({1024, 768}, r.left, r.top, r.width, r.height, ToBuffer);
        std::vector<uint8_t> pixels(static_cast<size_t>(r.width) * 3, 15);
        writePixels(pixels, 4000);
        size_t set = 0;
        for (size_t i = 0; i < PlanarImageBufferBytes; ++i)
            set += testImageBuffer[i] != 0;
        EXPECT_EQ(set, r.bytesSet) << "left " << r.left << " top " << r.top;
        EXPECT_TRUE(guardIntact()) << "left " << r.left << " top " << r.top;
    }
}

TEST_F(RunWriters, ScreenWriterDrawsDoubleSizeAndSkipsColourZeroOfTheFirstImage) {
    // 320 x 200 screen, image at left 100, top 50, 2 x 2.
    prepare({320, 200}, 100, 50, 2, 2, 0);
    ASSERT_EQ(emulatedPc.display.mode, 16);
    enableSetReset();
    // Colour 6 where the image's 0 lands: screen columns 200-201, lines 102-103.
    for (size_t p = 0; p < 4; ++p)
        for (uint32_t line : {102u, 103u})
            emulatedPc.video.planes[p][line * 80 + 25] = (6 >> p) & 1 ? 0xC0 : 0;
    writePixels({3, 9, 0, 12}, 1);
    auto block = [](uint32_t x, uint32_t y) {
        std::vector<int> colours;
        for (uint32_t dy = 0; dy < 2; ++dy)
            for (uint32_t dx = 0; dx < 2; ++dx)
                colours.push_back(screenColour(2 * y + dy, 2 * x + dx));
        return colours;
    };
    EXPECT_EQ(block(100, 50), (std::vector<int>{3, 3, 3, 3}));
    EXPECT_EQ(block(101, 50), (std::vector<int>{9, 9, 9, 9}));
    EXPECT_EQ(block(100, 51), (std::vector<int>{6, 6, 6, 6})) << "colour 0 is skipped";
    EXPECT_EQ(block(101, 51), (std::vector<int>{12, 12, 12, 12}));
    EXPECT_EQ(screenColour(100, 199), 0);
    EXPECT_EQ(screenColour(100, 204), 0);
    EXPECT_EQ(emulatedPc.graphics.index, BitMaskIndex);
    EXPECT_EQ(emulatedPc.graphics.setReset, 12);
}

TEST_F(RunWriters, ScreenWriterOfALaterImageWritesColourZero) {
    prepare({640, 200}, 0, 0, 4, 1, 0);
    ASSERT_TRUE(outputGeometry.doubleLines);
    ASSERT_FALSE(outputGeometry.doublePixels);
    enableSetReset();
    writePixels({5, 5, 5, 5});
    prepare({640, 200}, 1, 0, 2, 1, LaterImage);
    writePixels({0, 7});
    const int expected[5] = {5, 0, 7, 5, 0};
    for (uint32_t x = 0; x < 5; ++x) {
        EXPECT_EQ(screenColour(0, x), expected[x]) << "column " << x;
        EXPECT_EQ(screenColour(1, x), expected[x]) << "doubled line, column " << x;
        EXPECT_EQ(screenColour(2, x), 0);
    }
}

TEST_F(RunWriters, BufferReservationNeedsTheWholeBlock) {
    emulatedPc.memory.paragraphsFree = 0x2580 - 1;
    EXPECT_FALSE(reserveImageBuffer());
    emulatedPc.memory.paragraphsFree = 0x2580;
    EXPECT_TRUE(reserveImageBuffer());
    EXPECT_NE(PlanarImageBuffer, nullptr);
    EXPECT_EQ(emulatedPc.memory.paragraphsFree, 0u);
}

} // namespace
