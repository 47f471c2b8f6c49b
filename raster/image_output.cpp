// Per-image output geometry and the choice of writer, and the image buffer itself.
#include "raster/image_output.h"

#include <cstring>

#include "platform/display_adapter.h"
#include "platform/system_services.h"
#include "raster/buffer_clear.h"
#include "raster/buffer_writers.h"
#include "raster/line_stepping.h"
#include "raster/presentation.h"
#include "raster/screen_runs.h"
#include "raster/screen_writers.h"

namespace {

// Stores nothing: an image of no columns.
void dropRun(const uint8_t*, uint16_t) {}

} // namespace

uint8_t* PlanarImageBuffer = nullptr;
RunWriter currentRunWriter = dropRun;
OutputGeometry outputGeometry;

namespace {

constexpr uint16_t ImageBufferParagraphs = 0x2580;
constexpr uint8_t AllPlanesSetReset = 0xFF;
constexpr uint8_t AllPlanes = 0x0F;
// Screen sizes at which the geometry changes.
constexpr uint16_t NarrowWidth = 320;
constexpr uint16_t DoubledHeight = 240;
constexpr uint16_t EgaHeight = 350;
constexpr uint16_t VgaHeight = 480;
constexpr uint16_t NoExpansionDoubledHeight = 200;

void chooseGeometry(uint16_t width, uint16_t height) {
    OutputGeometry& g = outputGeometry;
    const DisplayMode mode = rasterDisplayMode;
    g.logicalWidth = 640;
    g.doubleLines = false;
    g.doublePixels = false;
    if (mode != NoExpansion) {
        if (height <= DoubledHeight) {
            g.doublePixels = doublesPixels(width, height);
            g.logicalWidth = g.doublePixels ? NarrowWidth : 640;
            g.logicalLines = DoubledHeight;
            g.doubleLines = true;
            g.videoMode = mode;
            g.screenLinesUsed = static_cast<uint16_t>(2 * height);
        } else if (height <= EgaHeight) {
            g.logicalLines = EgaHeight;
            g.videoMode = EgaMode;
            g.screenLinesUsed = height;
        } else {
            g.logicalLines = VgaHeight;
            g.videoMode = mode;
            g.screenLinesUsed = height < VgaHeight ? height : VgaHeight;
        }
    } else {
        g.videoMode = EgaMode;
        g.screenLinesUsed = EgaHeight;
        if (width > NarrowWidth && height <= NoExpansionDoubledHeight) {
            g.logicalLines = EgaHeight / 2;
            g.doubleLines = true;
        } else {
            g.logicalLines = EgaHeight;
        }
    }
}

} // namespace

bool doublesPixels(uint16_t screenWidth, uint16_t screenHeight) {
    return rasterDisplayMode != NoExpansion && screenWidth <= NarrowWidth &&
           screenHeight <= DoubledHeight;
}

bool reserveImageBuffer() {
    PlanarImageBuffer = allocateParagraphs(ImageBufferParagraphs);
    writerState.clearedBuffer = nullptr;
    writerState.pendingClear = BufferBox{};
    return PlanarImageBuffer != nullptr;
}

void prepareImageOutput(uint16_t screenWidth, uint16_t screenHeight, uint16_t imageLeft,
                        uint16_t imageWidth, uint16_t imageTop, uint16_t imageHeight,
                        bool interlaced, uint8_t flags) {
    // What the image before left to clear is cleared in its own geometry.
    finishImageOutput();
    OutputGeometry& g = outputGeometry;
    const bool toBuffer = (flags & ToBuffer) != 0;
    const bool laterImage = (flags & LaterImage) != 0;
    chooseGeometry(screenWidth, screenHeight);
    g.blockMode = toBuffer && g.doublePixels;

    RunWriterState& s = writerState;
    s.imageLeft = imageLeft;
    s.imageTop = imageTop;
    s.imageWidth = imageWidth;
    s.imageBottom = static_cast<int32_t>(imageTop) + imageHeight - 1;
    s.interlaced = interlaced;
    s.interlacePass = 0;
    s.currentLine = imageTop;

    if (flags & ForceMode)
        g.currentVideoMode = TextMode;

    if (!toBuffer) {
        currentRunWriter =
            screenStore == ScreenStore::PixelAtATime
                ? chooseScreenWriter(!laterImage, g.doubleLines, g.doublePixels)
                : choosePlaneRunWriter(!laterImage, g.doubleLines, g.doublePixels, screenGather);
        if (!laterImage) {
            setModeIfChanged();
            computeScrollLimit();
        }
    } else {
        currentRunWriter = chooseBufferWriter(g.blockMode, laterImage);
        if (!laterImage)
            clearBeforeFirstImage();
    }
    // An image of no columns has no pixel to store; its line count would
    // otherwise never run down.
    if (imageWidth == 0)
        currentRunWriter = dropRun;

    s.lineStartColumn = imageLeft;
    markImageColumns();
    planLineSteps();
    startLine();
    s.setResetColour = NoSetResetColour;
}

void enableSetReset() {
    writeIndexed(GraphicsIndexPort, EnableSetResetIndex, AllPlanesSetReset);
    // The screen writers reach every plane: a buffered picture's copy
    // leaves the Map Mask on its last plane.
    writeIndexed(SequencerIndexPort, MapMaskIndex, AllPlanes);
}
