// Where the emulated screen lands in the window: as on a monitor, every mode
// fills the same 4:3 area, centred with black bars around it. The picture is
// first magnified by whole numbers (sharp pixels) and only the rest of the way
// smoothed, so a 640 x 480 mode at twice its size is copied exactly.
#pragma once

struct ScreenView {
    // the 4:3 area in the window, in output pixels
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // whole-number magnification of the emulated screen, at least 1
    int scaleX = 1;
    int scaleY = 1;
};

constexpr ScreenView screenView(int outputWidth, int outputHeight, int screenWidth,
                                int screenHeight) {
    ScreenView view;
    // 4:3 within the output: as wide as fits, or as tall as fits
    if (outputWidth * 3 <= outputHeight * 4) {
        view.width = outputWidth;
        view.height = outputWidth * 3 / 4;
    } else {
        view.height = outputHeight;
        view.width = outputHeight * 4 / 3;
    }
    view.left = (outputWidth - view.width) / 2;
    view.top = (outputHeight - view.height) / 2;
    view.scaleX = view.width / screenWidth > 1 ? view.width / screenWidth : 1;
    view.scaleY = view.height / screenHeight > 1 ? view.height / screenHeight : 1;
    return view;
}
