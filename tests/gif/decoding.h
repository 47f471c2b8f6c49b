// What the decoder tests share: a recording RunWriter, the reader attached to
// bytes in memory, image data packed from a list of codes, and a walk over a
// whole file with the decoder's own block readers that records every image.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gif/lzw.h"
#include "platform/system_services.h"

// Every pixel handed to the writer since the last clearRecording, and the
// length of each run.
struct Recording {
    std::vector<uint8_t> pixels;
    std::vector<uint16_t> runs;
};
extern Recording recording;
void clearRecording();
void recordRun(const uint8_t* pixels, uint16_t count);

// What expandAlone and walkFile give each expansion; prepareDecoder sets it
// to the recording writer, the program's poll, no limits, pixels handed on
// before every poll and the fastest loop; tests change it for their cases.
extern ImageExpansion testExpansion;

// Reserves the input and image buffers once, as the start-up does; sets the
// ColourIndexMap to identity, so recorded values are the raw colour indexes,
// the recording writer as the current RunWriter and testExpansion as above.
void prepareDecoder();
// A DOS handle over bytes (kept alive by the caller), empty ones included.
DosHandle openMemoryFileOf(const std::vector<uint8_t>& bytes);
// Attaches the reader to bytes (kept alive by the caller), closing the file
// attached before.
void attachBytes(const std::vector<uint8_t>& bytes);

// Image data from codes written at the widths given, least significant bit
// first, in sub-blocks of at most blockSize bytes and the terminator.
struct Code {
    uint16_t value;
    uint8_t width;
};
std::vector<uint8_t> packCodes(uint8_t minCodeSize, const std::vector<Code>& codes,
                               int blockSize = 255, bool terminator = true);

// Expands image data (minimum code size byte first) followed by a sentinel
// byte, given testExpansion; reports what expandImageData said and whether the byte after the data
// was still the next one in the input.
struct Expansion {
    bool ok = false;
    bool sentinelNext = false;
};
Expansion expandAlone(const std::vector<uint8_t>& imageData);

// The decoder's block readers walked over a whole file: each image's pixels
// as its expansion delivered them (coded order), up to the first failure.
struct WalkedImage {
    uint16_t width = 0, height = 0;
    bool interlaced = false;
    bool expanded = false;
    std::vector<uint8_t> pixels;
};
struct Walk {
    bool complete = false;
    std::vector<WalkedImage> images;
};
Walk walkFile(const std::vector<uint8_t>& bytes);

// giflib's rows of an image (display order) reordered the way the data code them.
std::vector<uint8_t> inCodedOrder(const std::vector<uint8_t>& displayOrder, uint16_t width,
                                  uint16_t height, bool interlaced);

// Every image of the file expanded to the indexes giflib decodes (a test
// failure names the image).
void expectSameAsGiflib(const std::vector<uint8_t>& bytes);
