// The decode driver: the one entry into the decoder.
#pragma once

#include <cstdint>

#include "gif/decode_poll.h"
#include "gif/lzw.h"
#include "platform/system_services.h"
#include "raster/image_output.h"

// null for success, else a fixed message text; a leading '+' means nothing of
// the picture was drawn yet.
using DecodeResult = const char*;

// The result of a file whose first read fails or that does not start as a GIF
// file: also what a caller reports for a file it cannot open at all.
inline constexpr char NotAGifFileText[] = "+Not a GIF File";

// The decode in progress, or the last one; every field set by decodePicture
// before it is read.
struct DecoderState {
    // false at the start of each decode, true once an image reached the decompressor
    bool pictureStarted = false;
    // the DecodeFlags byte of the decode in progress
    uint8_t decodeFlags = 0;
    // what the current (or last) image's expansion was given
    ImageExpansion image;
    // the result for a bad separator; the '-' between the quotes is replaced
    // by the byte met, as a raw character (never with a '+', also before the
    // first image)
    char badSeparatorText[28] = "Bad seperator character '-'";
};

extern DecoderState decoderState;

// Decodes the picture in the file at handle; poll is called at every poll of
// the image data (see gif/decode_poll.h), by the screen that started it.
DecodeResult decodePicture(DosHandle handle, uint8_t flags, DecodePoll poll);
