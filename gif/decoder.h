// The decode driver: the one entry into the decoder.
#pragma once

#include <cstdint>

#include "platform/system_services.h"
#include "raster/image_output.h"

// null for success, else a fixed message text; a leading '+' means nothing of
// the picture was drawn yet.
using DecodeResult = const char*;

// The result of a file whose first read fails or that does not start as a GIF
// file: also what a caller reports for a file it cannot open at all.
inline constexpr char NotAGifFileText[] = "+Not a GIF File";

// false at the start of each decode, true once an image reached the decompressor
extern bool pictureStarted;
// the DecodeFlags byte of the decode in progress
extern uint8_t currentDecodeFlags;

DecodeResult decodePicture(DosHandle handle, uint8_t flags);
