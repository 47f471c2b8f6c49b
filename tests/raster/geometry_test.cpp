// The geometry chosen for each display mode and GIF screen size.
#include "raster_fixture.h"
#include "viewer/settings.h"

namespace {

using Geometry = RasterTest;

TEST_F(Geometry, ChosenFromDisplayModeAndScreenSize) {
    struct Row {
        DisplayMode mode;
        uint16_t width, height;
        uint8_t flags;
        uint16_t logicalWidth, logicalLines;
        bool doubleLines, doublePixels, blockMode;
        uint8_t videoMode;
        uint16_t screenLinesUsed;
    };
    const Row rows[] = {
        {16, 320, 200, ToBuffer, 320, 240, true, true, true, 16, 400},
        {16, 320, 200, 0, 320, 240, true, true, false, 16, 400},
        {18, 320, 240, ToBuffer, 320, 240, true, true, true, 18, 480},
        {18, 321, 240, ToBuffer, 640, 240, true, false, false, 18, 480},
        {16, 640, 200, ToBuffer, 640, 240, true, false, false, 16, 400},
        {18, 640, 241, ToBuffer, 640, 350, false, false, false, 16, 241},
        {18, 640, 350, ToBuffer, 640, 350, false, false, false, 16, 350},
        {16, 640, 480, ToBuffer, 640, 480, false, false, false, 16, 480},
        {18, 640, 400, ToBuffer, 640, 480, false, false, false, 18, 400},
        {16, 640, 600, ToBuffer, 640, 480, false, false, false, 16, 480},
        {VegaMode480, 800, 600, ToBuffer, 640, 480, false, false, false, 255, 480},
        {37, 200, 100, ToBuffer, 320, 240, true, true, true, 37, 200},
        {NoExpansion, 640, 200, ToBuffer, 640, 175, true, false, false, 16, 350},
        {NoExpansion, 320, 200, ToBuffer, 640, 350, false, false, false, 16, 350},
        {NoExpansion, 640, 201, ToBuffer, 640, 350, false, false, false, 16, 350},
        {NoExpansion, 640, 480, ToBuffer, 640, 350, false, false, false, 16, 350},
    };
    for (const Row& r : rows) {
        setRasterDisplayMode(r.mode);
        outputGeometry.currentVideoMode = 16;
        prepareImageOutput(r.width, r.height, 0, 1, 0, 1, false, r.flags);
        const OutputGeometry& g = outputGeometry;
        const std::string row = "mode " + std::to_string(r.mode) + " " + std::to_string(r.width) +
                                "x" + std::to_string(r.height) + " flags " +
                                std::to_string(r.flags);
        EXPECT_EQ(g.logicalWidth, r.logicalWidth) << row;
        EXPECT_EQ(g.logicalLines, r.logicalLines) << row;
        EXPECT_EQ(g.doubleLines, r.doubleLines) << row;
        EXPECT_EQ(g.doublePixels, r.doublePixels) << row;
        EXPECT_EQ(g.blockMode, r.blockMode) << row;
        EXPECT_EQ(g.videoMode, r.videoMode) << row;
        EXPECT_EQ(g.screenLinesUsed, r.screenLinesUsed) << row;
    }
}

} // namespace
