// The screen writers against a pixel-by-pixel placement of the same images in
// video memory: random placements (far beyond the frame too), sizes, run
// splits and excess data, every switch set (first image skipping colour 0,
// doubled lines, doubled pixels) and later images over what was drawn.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/display_adapter.h"
#include "random_images.h"
#include "raster_fixture.h"
#include "viewer/settings.h"

namespace {

using ScreenWriters = RasterTest;

using Planes = std::array<std::vector<uint8_t>, 4>;

Planes videoPlanes() {
    Planes planes;
    for (size_t p = 0; p < 4; ++p)
        planes[p].assign(emulatedPc.video.planes[p].begin(), emulatedPc.video.planes[p].end());
    return planes;
}

void setScreenPixel(Planes& planes, uint32_t line, uint32_t x, int colour) {
    for (size_t p = 0; p < 4; ++p) {
        uint8_t& b = planes[p][line * 80 + x / 8];
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        b = static_cast<uint8_t>((colour >> p) & 1 ? b | bit : b & ~bit);
    }
}

// The video memory the image should leave, drawn one pixel at a time.
Planes drawByPixel(const Placement& p, const std::vector<uint8_t>& pixels, Planes planes) {
    const OutputGeometry& g = outputGeometry;
    const auto rows = rowOrder(p, pixels.size() / p.width + 1);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int64_t line = rows[i / p.width];
        const int64_t column = p.left + static_cast<int64_t>(i % p.width);
        const int colour = pixels[i] & 0x0F;
        if (line < 0 || line >= g.logicalLines || column >= g.logicalWidth)
            continue;
        if (!p.later && colour == 0)
            continue;
        const auto y = static_cast<uint32_t>(line), x = static_cast<uint32_t>(column);
        const uint32_t across = g.doublePixels ? 2 : 1, down = g.doubleLines ? 2 : 1;
        for (uint32_t dy = 0; dy < down; ++dy)
            for (uint32_t dx = 0; dx < across; ++dx)
                setScreenPixel(planes, down * y + dy, across * x + dx, colour);
    }
    return planes;
}

TEST_F(ScreenWriters, MatchPixelByPixelDrawingOverRandomImagesAndRunSplits) {
    const uint16_t screens[][2] = {{640, 480}, {640, 350}, {1024, 768}, {4000, 3000},
                                   {640, 200}, {320, 200}, {160, 120}};
    RandomImages images(20261221);
    for (int round = 0; round < 300; ++round) {
        const Placement p = images.placement(screens, 4000, 16);
        const std::vector<uint8_t> pixels = images.pixels(p);
        const size_t pixelCount = pixels.size();

        // A first image sets its mode (clearing the screen) and skips colour 0;
        // a later one draws over what is there, colour 0 included.
        powerOnPc();
        if (p.later) {
            prepareImageOutput(p.screenWidth, p.screenHeight, 0, 1, 0, 1, false, 0);
            for (auto& plane : emulatedPc.video.planes)
                for (auto& b : plane)
                    b = static_cast<uint8_t>(images.random());
        }
        prepareImageOutput(p.screenWidth, p.screenHeight, p.left, p.width, p.top, p.height,
                           p.interlaced, p.later ? LaterImage : 0);
        enableSetReset();
        const Planes expected = drawByPixel(p, pixels, videoPlanes());
        size_t at = 0;
        for (const size_t run : images.runs(pixelCount)) {
            currentRunWriter(pixels.data() + at, static_cast<uint16_t>(run));
            at += run;
        }
        const Planes drawn = videoPlanes();
        for (size_t plane = 0; plane < 4; ++plane) {
            const auto differs =
                std::mismatch(expected[plane].begin(), expected[plane].end(), drawn[plane].begin());
            const auto i = static_cast<size_t>(differs.first - expected[plane].begin());
            ASSERT_EQ(i, expected[plane].size())
                << describe(p, pixelCount) << ": plane " << plane << " line " << i / 80 << " byte "
                << i % 80 << " is " << int{*differs.second} << ", expected " << int{*differs.first};
        }
    }
}

} // namespace
