// The page's PNG of the emulated screen: the same picture and pHYs as the
// native hosts' captures, written without libpng or zlib, which the page does
// not have.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render.h"

// The frame (6-bit EGA colours) as the bytes of an 8-bit RGB PNG at its own
// size, its pixel shape in pHYs (640 x 3 : lines x 4 in lowest terms, as
// setScreenAspect gives), no time stamp. The image data is deflate's stored
// blocks: a screenshot is a download of about 1 MB at most, and the encoder
// stays a few lines that need no compression library.
std::vector<uint8_t> framePng(const DisplayFrame& frame);
