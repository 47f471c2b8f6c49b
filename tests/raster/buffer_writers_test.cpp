// The byte-gathering buffer writers against a pixel-by-pixel placement of the
// same images: random placements, sizes, run splits and excess data, for the
// first image (on a buffer cleared of earlier pictures) and a later one (on
// leftover bytes), with every way of gathering pixels.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "colour/dither.h"
#include "random_images.h"
#include "raster/buffer_writers.h"
#include "raster/line_stepping.h"
#include "raster_fixture.h"
#include "viewer/settings.h"

namespace {

using BufferWriters = RasterTest;

// Every way of gathering pixels this machine has.
std::vector<PixelGather> gathersHere() {
    std::vector<PixelGather> gathers;
    for (const PixelGather gather :
         {PixelGather::Portable, PixelGather::Sse2, PixelGather::Avx2, PixelGather::Avx512})
        if (gatherAvailable(gather))
            gathers.push_back(gather);
    return gathers;
}
constexpr const char* GatherNames[] = {"portable", "SSE2", "AVX2", "AVX-512"};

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
    RandomImages images(20261220);
    const std::vector<PixelGather> gathers = gathersHere();
    for (int round = 0; round < 400; ++round) {
        const Placement p = images.placement(screens, 900, 24);
        for (auto& pattern : PixelPatternTable)
            pattern = static_cast<uint16_t>(images.upTo(0xFFFF));
        std::vector<uint8_t> pixels = images.pixels(p);
        // Pictures of few colours (values below 2, 64 or 128) half the
        // time, as the wide gathers take them their own way.
        if (const uint32_t colours = std::array<uint32_t, 4>{256, 2, 64, 128}[images.upTo(3)];
            colours != 256)
            for (auto& v : pixels)
                v = static_cast<uint8_t>(v % colours);
        const size_t pixelCount = pixels.size();

        // A later image lands on whatever earlier ones left; a first image on
        // a buffer cleared of the images before it.
        std::vector<uint8_t> before(PlanarImageBufferBytes, 0);
        if (p.later)
            for (auto& b : before)
                b = static_cast<uint8_t>(images.random());
        const std::vector<size_t> runs = images.runs(pixelCount);
        std::vector<uint8_t> expected;
        for (const PixelGather gather : gathers) {
            std::copy(before.begin(), before.end(), testImageBuffer);
            // Written behind the writers' back: the next clear must be whole.
            writerState.clearedBuffer = nullptr;
            prepareImageOutput(p.screenWidth, p.screenHeight, p.left, p.width, p.top, p.height,
                               p.interlaced, p.later ? ToBuffer | LaterImage : ToBuffer);
            if (expected.empty())
                expected = placeByPixel(p, pixels, before);
            currentRunWriter = chooseBufferWriter(outputGeometry.blockMode, p.later, gather);
            // Each run in a vector of its own, so a read beyond it is caught.
            size_t at = 0;
            for (const size_t run : runs) {
                const std::vector<uint8_t> piece(pixels.begin() + static_cast<std::ptrdiff_t>(at),
                                                 pixels.begin() +
                                                     static_cast<std::ptrdiff_t>(at + run));
                currentRunWriter(piece.data(), static_cast<uint16_t>(run));
                at += run;
            }
            const auto differs = std::mismatch(expected.begin(), expected.end(), testImageBuffer);
            const auto i = static_cast<size_t>(differs.first - expected.begin());
            ASSERT_EQ(i, PlanarImageBufferBytes)
                << describe(p, pixelCount) << " " << GatherNames[static_cast<int>(gather)]
                << ": buffer line " << i / 320 << " plane " << i % 320 / 80 << " byte " << i % 80
                << " is " << int{*differs.second} << ", expected " << int{*differs.first};
            ASSERT_TRUE(guardIntact()) << describe(p, pixelCount);
        }
    }
}

// Files one after another on the same buffer, as a slide show decodes them:
// the clear before each first image leaves the bytes its lines store whole to
// them, so once the image's data end (whole, cut anywhere in a line, or run
// on below it), the buffer must hold that file's pixels and nothing else.
TEST_F(BufferWriters, LeaveOnlyTheFilesOwnPixelsAfterAnyFileBefore) {
    const uint16_t screens[][2] = {{640, 480}, {640, 350}, {1024, 768}, {640, 200},
                                   {320, 200}, {320, 240}, {160, 120}};
    RandomImages images(20261222);
    const std::vector<PixelGather> gathers = gathersHere();
    writerState.clearedBuffer = nullptr;
    std::string before = "nothing";
    // First the edges the random files seldom reach, each file with the
    // pixels it is given (0: whole, with the random excess): the last logical
    // line the only whole line of a run, then data cut in it; a picture taller than
    // the next one's logical lines, one byte into a 16-byte piece of its rows.
    const std::pair<Placement, size_t> edges[] = {
        {{320, 200, 0, 236, 100, 4, false, false}, 0},
        {{320, 200, 0, 236, 100, 4, false, false}, 350},
        {{640, 480, 0, 0, 129, 479, false, false}, 0},
        {{640, 350, 0, 0, 8, 8, false, false}, 0},
    };
    Placement first{};
    PixelGather gather = gathers.front();
    for (int file = 0; file < 600; ++file) {
        // One way for a stretch of files, so that each meets what the files
        // before it left in the tables it keeps.
        if (file % 8 == 0)
            gather = gathers[images.upTo(static_cast<uint32_t>(gathers.size() - 1))];
        const bool edge = file < static_cast<int>(std::size(edges));
        // Now and then the same picture again, as a bench decodes it.
        if (edge)
            first = edges[file].first;
        else if (file == 0 || images.upTo(3) != 0)
            first = images.placement(screens, 900, 60);
        first.later = false;
        // New patterns, or a few changed, as a frame's small colour table
        // changes them.
        if (images.upTo(1) == 0)
            for (auto& pattern : PixelPatternTable)
                pattern = static_cast<uint16_t>(images.upTo(0xFFFF));
        else
            for (uint32_t n = images.upTo(3); n-- > 0;)
                PixelPatternTable[images.upTo(images.upTo(1) == 0 ? 63 : 255)] =
                    static_cast<uint16_t>(images.upTo(0xFFFF));
        std::vector<uint8_t> expected(PlanarImageBufferBytes, 0);
        std::string told;
        const uint32_t laterImages = !edge && images.upTo(3) == 0 ? 1 + images.upTo(1) : 0;
        for (uint32_t n = 0; n <= laterImages; ++n) {
            Placement p = first;
            if (n != 0) {
                p = images.placement(screens, 900, 60);
                p.screenWidth = first.screenWidth;
                p.screenHeight = first.screenHeight;
                p.later = true;
            }
            std::vector<uint8_t> pixels = images.pixels(p);
            // Few colours now and then, which the wide gathers take their own way.
            if (const uint32_t colours = std::array<uint32_t, 4>{256, 2, 64, 128}[images.upTo(3)];
                colours != 256)
                for (auto& v : pixels)
                    v = static_cast<uint8_t>(v % colours);
            // Data cut anywhere, even inside a byte of a line.
            if (edge && edges[file].second != 0)
                pixels.resize(edges[file].second);
            else if (!edge && images.upTo(2) == 0)
                pixels.resize(images.upTo(static_cast<uint32_t>(pixels.size())));
            prepareImageOutput(p.screenWidth, p.screenHeight, p.left, p.width, p.top, p.height,
                               p.interlaced, p.later ? ToBuffer | LaterImage : ToBuffer);
            currentRunWriter = chooseBufferWriter(outputGeometry.blockMode, p.later, gather);
            expected = placeByPixel(p, pixels, expected);
            size_t at = 0;
            // The edges in runs of two and a half lines of the first, so
            // that a run's last whole line can be the last logical line.
            std::vector<size_t> runs = images.runs(pixels.size());
            if (edge) {
                runs.clear();
                for (size_t at = 0; at < pixels.size(); at += 250)
                    runs.push_back(std::min<size_t>(250, pixels.size() - at));
            }
            for (const size_t run : runs) {
                currentRunWriter(pixels.data() + at, static_cast<uint16_t>(run));
                at += run;
            }
            finishImageOutput();
            told += (n == 0 ? "" : ", then ") + describe(p, pixels.size());
        }
        const auto differs = std::mismatch(expected.begin(), expected.end(), testImageBuffer);
        const auto i = static_cast<size_t>(differs.first - expected.begin());
        ASSERT_EQ(i, PlanarImageBufferBytes)
            << "file " << file << ": " << told << " " << GatherNames[static_cast<int>(gather)]
            << " after " << before << ": buffer line " << i / 320 << " plane " << i % 320 / 80
            << " byte " << i % 80 << " is " << int{*differs.second} << ", expected "
            << int{*differs.first};
        ASSERT_TRUE(guardIntact());
        before = told;
    }
}

} // namespace
