// GIF fixtures built in test code from a readable description: our own
// byte-exact writer (bad inputs included), giflib as encoder and as oracle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct GifImageDescription {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool interlaced = false;
    // local colour table, 3 bytes an entry (2..256 entries, a power of two); empty: none
    std::vector<uint8_t> localTable;
    // width x height colour indexes in display order (row by row, not interlaced order)
    std::vector<uint8_t> pixels;
    // false leaves the end code out: the data end with their terminator alone
    bool endCode = true;
    // when not empty: the image data as they stand (minimum code size byte to
    // terminator), in place of the coded pixels
    std::vector<uint8_t> imageData;
};

struct GifDescription {
    uint16_t width = 0;
    uint16_t height = 0;
    // global colour table, 3 bytes an entry; empty: none (packed byte size bits 0)
    std::vector<uint8_t> globalTable;
    uint8_t backgroundIndex = 0;
    bool gif89a = false;
    std::vector<GifImageDescription> images;
    // false leaves the 0x3B trailer off
    bool trailer = true;
};

// Our own encoder: a plain, well-formed stream (clear code first, end code, terminator).
std::vector<uint8_t> encodeGif(const GifDescription& description);
// The same picture written by giflib's encoder.
std::vector<uint8_t> encodeWithGiflib(const GifDescription& description);

struct GiflibImage {
    uint16_t left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<uint8_t> localTable;
    // colour indexes in display order
    std::vector<uint8_t> pixels;
};
struct GiflibPicture {
    bool ok = false;
    uint16_t width = 0, height = 0;
    uint8_t backgroundIndex = 0;
    std::vector<uint8_t> globalTable;
    std::vector<GiflibImage> images;
};
// giflib's DGifSlurp of the bytes: the independent oracle.
GiflibPicture decodeWithGiflib(const std::vector<uint8_t>& bytes);

// LZW-codes pixels as GIF image data: the minimum code size byte, sub-blocks of
// at most blockSize bytes, the zero terminator. minCodeSize 1-11. With a full
// table (4,096 codes) the encoder writes a clear code, or with clearWhenFull
// false goes on at 12 bits adding no entry, as some encoders do.
std::vector<uint8_t> lzwImageData(const std::vector<uint8_t>& pixels, uint8_t minCodeSize,
                                  int blockSize = 255, bool clearWhenFull = true,
                                  bool endCode = true);

// Corrupt image data (minimum code size 2: clear 4, end 5, first table code
// 6) whose first code after the clear code names an entry not made yet.
// staleEntryImageData: 7, then 1 (entry 6 is 7's pixel and 1), then 6; read as
// the table stands, 6 would show what an earlier image left in entry 7.
// Decoded soundly its pixels are 7, 1, 7, 1.
std::vector<uint8_t> staleEntryImageData();
// Such data that make entry 7 the string 2 3: 6, 2, 3; pixels 6, 2, 3.
std::vector<uint8_t> entrySevenImageData();

struct Rgb {
    uint8_t red, green, blue;
};

// A one-colour picture wide enough (400 x 100) never to be dithered: its colour
// lands in palette register 0, so the palette tells which picture is shown.
std::vector<uint8_t> solidPicture(Rgb colour);

void writeFileBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFileBytes(const std::filesystem::path& file);

// width x height in bands of bandLines lines, each band one of the sixteen
// EGA colours in turn, with a diagonal stripe so that columns differ too: a
// picture whose every colour shows exactly on a 16-colour screen.
GifDescription bandedPicture(uint16_t width, uint16_t height, int bandLines);
