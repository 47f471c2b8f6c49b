// Where each mode lands in the window: the same centred 4:3 area for every
// mode, magnified by the largest whole numbers that fit inside it.
#include <gtest/gtest.h>

#include <random>

#include "host/screen_view.h"
#include "host/window_view.h"
#include "window_support.h"

namespace {

TEST(ScreenView, EveryModeFillsTheSameFourByThreeArea) {
    const struct {
        int outputWidth, outputHeight, screenHeight;
        ScreenView expected;
    } cases[] = {
        {640, 480, 480, {0, 0, 640, 480, 1, 1}},
        {640, 480, 400, {0, 0, 640, 480, 1, 1}},
        {640, 480, 350, {0, 0, 640, 480, 1, 1}},
        {1280, 960, 480, {0, 0, 1280, 960, 2, 2}},
        {1280, 960, 400, {0, 0, 1280, 960, 2, 2}},
        {1920, 1440, 350, {0, 0, 1920, 1440, 3, 4}},
        // a wide screen: bars left and right
        {1920, 1080, 480, {240, 0, 1440, 1080, 2, 2}},
        {1920, 1080, 400, {240, 0, 1440, 1080, 2, 2}},
        // a tall window: bars above and below
        {1024, 1280, 350, {0, 256, 1024, 768, 1, 2}},
        // smaller than the screen: no whole magnification, only smoothing
        {320, 240, 480, {0, 0, 320, 240, 1, 1}},
        {641, 481, 480, {0, 0, 641, 480, 1, 1}},
    };
    for (const auto& c : cases) {
        const ScreenView v = screenView(c.outputWidth, c.outputHeight, 640, c.screenHeight);
        const ScreenView& e = c.expected;
        EXPECT_TRUE(v.left == e.left && v.top == e.top && v.width == e.width &&
                    v.height == e.height && v.scaleX == e.scaleX && v.scaleY == e.scaleY)
            << c.outputWidth << " x " << c.outputHeight << " showing 640 x " << c.screenHeight
            << ": got " << v.left << "," << v.top << " " << v.width << " x " << v.height
            << " scale " << v.scaleX << " x " << v.scaleY;
    }
}

// Over a range of window sizes: the area lies inside the window, centred, 4:3
// to the pixel, touches two opposite sides, and the whole magnification is the
// largest that still fits the area.
TEST(ScreenView, AreaAndMagnificationOverManyWindowSizes) {
    for (int w = 200; w <= 2600; w += 37) {
        for (int h = 150; h <= 2000; h += 29) {
            for (int lines : {350, 400, 480}) {
                const ScreenView v = screenView(w, h, 640, lines);
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", " +
                             std::to_string(lines) + " lines");
                ASSERT_TRUE(v.left >= 0 && v.top >= 0 && v.left + v.width <= w &&
                            v.top + v.height <= h);
                ASSERT_LE(std::abs(v.left * 2 + v.width - w), 1);
                ASSERT_LE(std::abs(v.top * 2 + v.height - h), 1);
                ASSERT_TRUE(v.width == w || v.height == h);
                ASSERT_LE(std::abs(v.width * 3 - v.height * 4), 4);
                ASSERT_GE(v.scaleX, 1);
                ASSERT_GE(v.scaleY, 1);
                ASSERT_TRUE(v.scaleX == 1 || v.scaleX * 640 <= v.width);
                ASSERT_GT((v.scaleX + 1) * 640, v.width);
                ASSERT_TRUE(v.scaleY == 1 || v.scaleY * lines <= v.height);
                ASSERT_GT((v.scaleY + 1) * lines, v.height);
            }
        }
    }
}

PictureCapture asCapture(const RgbPicture& picture) {
    PictureCapture capture;
    capture.width = picture.width;
    capture.height = picture.height;
    capture.rgb = picture.rgb;
    return capture;
}

// Shift+F12's picture is what the window shows at that scale: checked by the
// same rule the window tests hold the real window to, on screens of random
// colours (every line and column differs from its neighbours).
TEST(WindowView, TheSavedViewIsTheWindowsDrawing) {
    std::mt19937 random(17);
    static DisplayFrame frame;
    for (const int lines : {350, 400, 480}) {
        frame.width = 640;
        frame.height = lines;
        for (int i = 0; i < 640 * lines; ++i)
            frame.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(random() % 64);
        const PictureCapture screen = asCapture(framePicture(frame));
        for (const int scale : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(lines) + " lines at scale " + std::to_string(scale));
            const RgbPicture view = windowViewPicture(frame, 640 * scale, 480 * scale);
            EXPECT_EQ(view.width, 640 * scale);
            EXPECT_EQ(view.height, 480 * scale);
            EXPECT_EQ(view.pixelsPerUnitX, view.pixelsPerUnitY);
            EXPECT_EQ(compareWindowWithCapture(asCapture(view), screen), "");
        }
    }
}

// A 640 x 480 screen at a whole scale is copied exactly: each pixel a block.
TEST(WindowView, FourHundredEightyLinesAreWholeBlocks) {
    static DisplayFrame frame;
    frame.width = 640;
    frame.height = 480;
    for (int i = 0; i < 640 * 480; ++i)
        frame.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 7 + i / 640) % 64);
    const RgbPicture screen = framePicture(frame);
    const RgbPicture view = windowViewPicture(frame, 1280, 960);
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x)
            for (size_t c = 0; c < 3; ++c)
                ASSERT_EQ(
                    view.rgb[(static_cast<size_t>(y) * 1280 + static_cast<size_t>(x)) * 3 + c],
                    screen.rgb[(static_cast<size_t>(y / 2) * 640 + static_cast<size_t>(x / 2)) * 3 +
                               c])
                    << "at (" << x << ", " << y << ")";
}

} // namespace
