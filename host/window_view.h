// The window's 4:3 view of the emulated screen, drawn in software: the
// screen magnified by the largest whole numbers that fit (sharp pixels), then
// smoothed linearly the rest of the way, sampling at each output pixel's
// centre. The window host fills its texture with these lines, so a renderer
// only copies them; Shift+F12 saves the same picture, which looks as the
// screen does in the window, in any image viewer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/png_writer.h"
#include "platform/render.h"

// One output line or column: the two screen lines or columns it is smoothed
// from and the second one's weight in 256ths (0: the first one exactly).
struct ViewSample {
    int first = 0;
    int second = 0;
    uint32_t weight = 0;
};

struct ViewSampling {
    // the 4:3 area, in output pixels
    int width = 0;
    int height = 0;
    // the screen it was made for: 640 x 350, 400 or 480
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<ViewSample> rows;
    std::vector<ViewSample> columns;
};

// The sampling of a screen of screenWidth x screenHeight onto an area of
// width x height (as screenView gives it).
ViewSampling viewSampling(int width, int height, int screenWidth, int screenHeight);
// Screen line `line` of frame smoothed across the area's width, as ARGB
// through the colour table (EGA colour to ARGB).
void viewColumns(const ViewSampling& sampling, const DisplayFrame& frame,
                 const std::array<uint32_t, 64>& argbOfEga, int line, uint32_t* out);
// out = a and b blended, b weighing weight 256ths, over width pixels.
void blendLines(const uint32_t* a, const uint32_t* b, uint32_t weight, int width, uint32_t* out);

// The 4:3 view in an output of width x height (its bars left out), square pixels.
RgbPicture windowViewPicture(const DisplayFrame& frame, int width, int height);
