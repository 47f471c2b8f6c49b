// The fixed-size blocks of a GIF file as the decode driver reads them: the
// screen and image descriptors, the colour tables, the block introducers.
#pragma once

#include <cstdint>

struct ScreenDescriptor {
    // logical screen size in pixels, 0-65535 each
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;
    // packed byte: bit 7 global table, 6-4 colour resolution, 3 sort, 2-0 table size
    uint8_t screenFlags = 0;
    // colour index of the background, 0-255
    uint8_t backgroundIndex = 0;
    // pixel aspect ratio byte, read and never used
    uint8_t aspectRatio = 0;
};

struct ImageDescriptor {
    // position and size of the image on the logical screen, 0-65535 each
    uint16_t imageLeft = 0;
    uint16_t imageTop = 0;
    uint16_t imageWidth = 0;
    uint16_t imageHeight = 0;
    // packed byte: bit 7 local table, 6 interlaced, 5 sort, 2-0 table size
    uint8_t imageFlags = 0;
};

// Bits of the packed bytes.
constexpr uint8_t ColourTablePresent = 0x80; // a colour table follows the descriptor
constexpr uint8_t InterlacedImage = 0x40;    // rows coded in the four interlace passes
constexpr uint8_t TableSizeBits = 0x07;      // n: the table holds 2^(n+1) entries

// Block introducers.
constexpr uint8_t ImageSeparator = 0x2C;      // ','
constexpr uint8_t ExtensionIntroducer = 0x21; // '!'
constexpr uint8_t GifTrailer = 0x3B;          // ';'

extern ScreenDescriptor screenDescriptor;
extern ImageDescriptor imageDescriptor;
// 256 entries of red, green, blue; only the file's 2^(n+1) are read
extern uint8_t GlobalColourTable[768];
extern uint8_t LocalColourTable[768];

// The block readers of decodePicture, each over the input reader.
// Header, screen descriptor and global table (or the default table); count is
// the global colour count, 2-256.
bool readScreenHeader(uint16_t& count);
// Image descriptor and local table; count is 2-256, or 0 without a local table.
bool readImageHeader(uint16_t& count);
// The rest of an extension block after its 0x21: label and sub-blocks.
bool skipExtension();
