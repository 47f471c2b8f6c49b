// The view drawn in software the way the renderer draws it: columns repeated
// scale times; lines repeated by the largest whole number that fits, then
// stretched linearly onto the height, sampling at each output line's centre.
#include "host/window_view.h"

#include <algorithm>
#include <cmath>

#include "host/screen_view.h"

RgbPicture windowViewPicture(const DisplayFrame& frame, int scale) {
    scale = std::max(1, scale);
    const ScreenView view = screenView(640 * scale, 480 * scale, frame.width, frame.height);
    const RgbPicture screen = framePicture(frame);
    RgbPicture picture;
    picture.width = view.width;
    picture.height = view.height;
    picture.rgb.resize(static_cast<size_t>(view.width) * static_cast<size_t>(view.height) * 3);
    const int sharpLines = frame.height * view.scaleY;
    const size_t screenStride = static_cast<size_t>(frame.width) * 3;
    for (int y = 0; y < view.height; ++y) {
        const double v = (y + 0.5) * sharpLines / view.height - 0.5;
        const double below = std::floor(v);
        const double weight = v - below;
        const int s0 = std::clamp(static_cast<int>(below), 0, sharpLines - 1);
        const int s1 = std::clamp(static_cast<int>(below) + 1, 0, sharpLines - 1);
        const uint8_t* row0 =
            screen.rgb.data() + static_cast<size_t>(s0 / view.scaleY) * screenStride;
        const uint8_t* row1 =
            screen.rgb.data() + static_cast<size_t>(s1 / view.scaleY) * screenStride;
        uint8_t* out =
            picture.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(view.width) * 3;
        for (int x = 0; x < view.width; ++x) {
            const size_t from = static_cast<size_t>(x * frame.width / view.width) * 3;
            for (size_t c = 0; c < 3; ++c) {
                const double mixed = row0[from + c] * (1.0 - weight) + row1[from + c] * weight;
                out[static_cast<size_t>(x) * 3 + c] = static_cast<uint8_t>(std::lround(mixed));
            }
        }
    }
    return picture;
}
