// What the hostile-file tests share: a decode of bytes in memory with the work
// it took counted (DOS reads, video memory and register accesses, clock and
// keyboard polls), the set of results a decode may end in, and a small
// byte-level GIF builder that remembers where each part of the file lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/fixed_results.h"
#include "viewer/settings.h"

using Bytes = std::vector<uint8_t>;

struct MeteredDecode {
    // the decode's result text, nullptr for a drawn picture
    DecodeResult result = nullptr;
    // DOS reads plus video memory and adapter register accesses
    uint64_t work = 0;
    // clock and keyboard polls (each code-buffer refill makes a few)
    uint64_t polls = 0;
};

// Powers the PC on and reserves the buffers once; sets the display mode the
// raster output uses.
void prepareHostileDecode(DisplayMode mode);
// decodePicture over the bytes, with flags (0x40 onto the screen, 0xC0 into
// the buffer), counting the work.
MeteredDecode meteredDecode(const Bytes& bytes, uint8_t flags);

// The text as a printable string ("(picture)" for null).
std::string describe(DecodeResult result);

// The bound on a decode's work: every DOS read delivers up to 32,768 bytes and
// the reader asks once more at the end of the file; on the screen each pixel
// costs at most a latch read and a write, and LZW lets one code of at least
// three bits stand for up to 4,096 pixels, so a byte of data stands for at
// most 8 / 3 x 4,096 pixels. The constant covers mode sets and palette loads.
uint64_t workBound(size_t size, bool toScreen);
// Polls: a refill for at most every 61 data bytes, and one per image even
// when its data are empty, a handful of polls each.
uint64_t pollBound(size_t size);

// A GIF written part by part, each part's place remembered.
enum class PartKind : uint8_t { Head, Extension, Image, Trailer };
struct GifPart {
    PartKind kind = PartKind::Head;
    // offset of the part's first byte and of the byte after it
    size_t begin = 0;
    size_t end = 0;
    // images: offset of the minimum code size byte and of the data terminator
    size_t dataBegin = 0;
    size_t terminator = 0;
    // images: the number of images before this one in the file
    int imageNumber = 0;
};
struct BuiltGif {
    Bytes bytes;
    std::vector<GifPart> parts;
};

Bytes littleEndian(uint16_t value);
// Header "GIF89a", screen descriptor and a global table of 2^(n+1) entries
// when tableBits (n + 1, 1-8) is not 0.
void addHead(BuiltGif& gif, uint16_t width, uint16_t height, int tableBits);
// An extension of the label with sub-blocks of the given sizes.
void addExtension(BuiltGif& gif, uint8_t label, const std::vector<int>& subBlocks);
// An image of colours 0 to colours - 1 in a pattern, a local table of
// localBits (0: none), its data in sub-blocks of blockSize bytes.
void addImage(BuiltGif& gif, uint16_t left, uint16_t top, uint16_t width, uint16_t height,
              int colours, int localBits, bool interlaced, int blockSize);
void addTrailer(BuiltGif& gif);
