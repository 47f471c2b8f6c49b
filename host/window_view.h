// The window's 4:3 view of the emulated screen as a picture of its own, for
// Shift+F12: 640 x 480 times a whole number, drawn as the window draws it
// (every pixel magnified by whole numbers, the rest of the height smoothed),
// so that it looks as the screen does in the window, in any image viewer.
#pragma once

#include "host/png_writer.h"
#include "platform/render.h"

// The view at scale times 640 x 480 (scale at least 1), square pixels.
RgbPicture windowViewPicture(const DisplayFrame& frame, int scale);
