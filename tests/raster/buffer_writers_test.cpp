// The byte-gathering buffer writers against a pixel-by-pixel placement of the
// same images: random placements, sizes, run splits and excess data, for the
// first image (on a buffer cleared of earlier pictures) and a later one (on
// leftover bytes).
#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

#include "colour/dither.h"
#include "raster/run_writers.h"
#include "raster_fixture.h"
#include "shell/common/settings.h"

namespace {

using BufferWriters = RasterTest;

struct Placement {
    uint16_t screenWidth, screenHeight, left, top, width, height;
    bool interlaced, later;
};

std::string describe(const Placement& p, size_t pixelCount) {
    std::ostringstream out;
    out << "screen " << p.screenWidth << "x" << p.screenHeight << " image " << p.width << "x"
        << p.height << " at " << p.left << "," << p.top << (p.interlaced ? " interlaced" : "")
        << (p.later ? " later" : " first") << " pixels " << pixelCount;
    return out.str();
}

// Image rows in the order the data brings them: top to bottom and on below
// the image, or the four interlace passes and nothing after.
std::vector<int64_t> rowOrder(const Placement& p, size_t rowsOfData) {
    std::vector<int64_t> rows;
    if (!p.interlaced) {
        for (size_t n = 0; n < rowsOfData; ++n)
            rows.push_back(p.top + static_cast<int64_t>(n));
        return rows;
    }
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int r = starts[pass]; r < p.height; r += steps[pass])
            rows.push_back(p.top + r);
    while (rows.size() < rowsOfData)
        rows.push_back(-1);
    return rows;
}

void setBufferPixel(std::vector<uint8_t>& buffer, uint32_t line, uint32_t x, int colour,
                    bool replace) {
    for (uint32_t plane = 0; plane < 4; ++plane) {
        uint8_t& b = buffer[line * 320 + plane * 80 + x / 8];
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        if (replace)
            b = static_cast<uint8_t>(b & ~bit);
        if (colour & (1 << plane))
            b = static_cast<uint8_t>(b | bit);
    }
}

// The buffer the image should leave, placed one pixel at a time.
std::vector<uint8_t> placeByPixel(const Placement& p, const std::vector<uint8_t>& pixels,
                                  std::vector<uint8_t> buffer) {
    const OutputGeometry& g = outputGeometry;
    const auto rows = rowOrder(p, pixels.size() / p.width + 1);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int64_t line = rows[i / p.width];
        const int64_t column = p.left + static_cast<int64_t>(i % p.width);
        if (line < 0 || line >= g.logicalLines || column >= g.logicalWidth)
            continue;
        const auto y = static_cast<uint32_t>(line), x = static_cast<uint32_t>(column);
        if (!g.blockMode) {
            setBufferPixel(buffer, y, x, pixels[i] & 0x0F, p.later);
            continue;
        }
        const uint16_t pattern = PixelPatternTable[pixels[i]];
        setBufferPixel(buffer, 2 * y, 2 * x, pattern & 0x0F, p.later);
        setBufferPixel(buffer, 2 * y + 1, 2 * x, (pattern >> 4) & 0x0F, p.later);
        setBufferPixel(buffer, 2 * y, 2 * x + 1, (pattern >> 8) & 0x0F, p.later);
        setBufferPixel(buffer, 2 * y + 1, 2 * x + 1, (pattern >> 12) & 0x0F, p.later);
    }
    return buffer;
}

TEST_F(BufferWriters, MatchPixelByPixelPlacementOverRandomImagesAndRunSplits) {
    const uint16_t screens[][2] = {{640, 480}, {640, 350}, {1024, 768}, {640, 200},
                                   {320, 200}, {320, 240}, {160, 120}};
    std::mt19937 random(20261220);
    auto upTo = [&random](uint32_t n) {
        return static_cast<uint32_t>(std::uniform_int_distribution<uint32_t>(0, n)(random));
    };
    for (int round = 0; round < 400; ++round) {
        const auto* screen = screens[upTo(6)];
        Placement p{screen[0],
                    screen[1],
                    static_cast<uint16_t>(upTo(3) == 0 ? upTo(700) : upTo(40)),
                    static_cast<uint16_t>(upTo(3) == 0 ? upTo(500) : upTo(20)),
                    static_cast<uint16_t>(1 + (upTo(3) == 0 ? upTo(900) : upTo(30))),
                    static_cast<uint16_t>(1 + upTo(24)),
                    upTo(1) == 1,
                    upTo(2) == 0};
        for (auto& pattern : PixelPatternTable)
            pattern = static_cast<uint16_t>(upTo(0xFFFF));
        // Up to two lines of data too many, some images a line short.
        const size_t pixelCount =
            static_cast<size_t>(p.width) * (p.height - (upTo(4) == 0 ? 1u : 0u)) +
            upTo(2u * p.width);
        std::vector<uint8_t> pixels(pixelCount);
        for (auto& v : pixels)
            v = static_cast<uint8_t>(upTo(255));

        // A later image lands on whatever earlier ones left; a first image on
        // a buffer cleared of the images before it.
        std::vector<uint8_t> before(PlanarImageBufferBytes, 0);
        if (p.later) {
            for (size_t i = 0; i < PlanarImageBufferBytes; ++i)
                testImageBuffer[i] = static_cast<uint8_t>(random());
            // Written behind the writers' back: the next clear must be whole.
            writerState.clearedBuffer = nullptr;
            before.assign(testImageBuffer, testImageBuffer + PlanarImageBufferBytes);
        }
        prepareImageOutput(p.screenWidth, p.screenHeight, p.left, p.width, p.top, p.height,
                           p.interlaced, p.later ? ToBuffer | LaterImage : ToBuffer);
        const std::vector<uint8_t> expected = placeByPixel(p, pixels, before);

        for (size_t at = 0; at < pixels.size();) {
            const size_t run =
                std::min<size_t>(pixels.size() - at, 1 + upTo(upTo(7) == 0 ? 3000 : 20));
            currentRunWriter(pixels.data() + at, static_cast<uint16_t>(run));
            at += run;
        }
        const auto differs = std::mismatch(expected.begin(), expected.end(), testImageBuffer);
        const auto i = static_cast<size_t>(differs.first - expected.begin());
        ASSERT_EQ(i, PlanarImageBufferBytes)
            << describe(p, pixelCount) << ": buffer line " << i / 320 << " plane " << i % 320 / 80
            << " byte " << i % 80 << " is " << int{*differs.second} << ", expected "
            << int{*differs.first};
        ASSERT_TRUE(guardIntact()) << describe(p, pixelCount);
    }
}

} // namespace
