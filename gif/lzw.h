// The GIF variable-length-code LZW decompressor: one image's coded data from
// the input reader, decoded strings handed to the current RunWriter.
#pragma once

#include <cstdint>

constexpr uint16_t LzwTableEntries = 4096;
constexpr uint8_t LzwMaxCodeBits = 12;
constexpr uint16_t CodeBufferBytes = 64;
// a code is read from three bytes inside the buffer, so the refill comes once
// the next code would start at this byte or later
constexpr uint16_t CodeBufferRefillByte = 61;

// Strings as chains of prefixes, walked a character at a time: kept only
// while strings are walked, after a literal that named a table code.
// for a code of at least firstFreeCode: the code of its string less the last character
extern uint16_t PrefixTable[LzwTableEntries];
// for such a code: the last character of its string, a raw colour index
extern uint8_t SuffixTable[LzwTableEntries];
// decoded pixels on their way to the writer: several strings in display
// order, or (corrupt data) one string built downward, first pixel on top; 8
// bytes beyond for the last eight-pixel store of a string
constexpr uint16_t PixelStackBytes = LzwTableEntries;
extern uint8_t PixelStack[PixelStackBytes + 8];
// image data bytes with the sub-block size bytes removed
extern uint8_t CodeBuffer[CodeBufferBytes];

// Every string of the table, kept so that it is copied eight pixels at a time
// rather than walked one prefix at a time. A string is a chain of blocks: its
// last block holds 1-8 pixels (length - 1) mod 8 + 1, every block before it 8.
// for each code: the pixels (through the ColourIndexMap) of its string's last block, first in the
// low byte
extern uint64_t StringBlocks[LzwTableEntries];
// for each table code: the code whose string is this one without its last block
extern uint16_t BlockPrefix[LzwTableEntries];
// for each code: the length of its string, 1-4,093
extern uint16_t StringLength[LzwTableEntries];
// for each code: the first pixel of its string (through the ColourIndexMap)
extern uint8_t FirstPixelTable[LzwTableEntries];

struct LzwState {
    // first byte of the image data, 1-11 accepted
    uint8_t minCodeSize = 0;
    // current code width in bits, minCodeSize + 1 to 12
    uint8_t codeSize = 0;
    // 2^minCodeSize
    uint16_t clearCode = 0;
    // clearCode + 1
    uint16_t endCode = 0;
    // clearCode + 2, the first code that names a table entry
    uint16_t firstFreeCode = 0;
    // code the next table entry receives, firstFreeCode to 4096 (4096: table full)
    uint16_t nextCode = 0;
    // 2^codeSize; the width grows when nextCode reaches it
    uint16_t codeLimit = 0;
    // codeLimit - 1
    uint16_t codeMask = 0;
    // code handled before the current one, 0-4095
    uint16_t previousCode = 0;
    // first character (raw colour index) of the previous walked string
    uint8_t firstChar = 0;
    // bit in CodeBuffer where the next code starts: byte index x 8 + bit offset, 0-512
    uint16_t bitPosition = 0;
    // bytes of the current data sub-block not yet taken from the file, 0-255
    uint16_t blockLeft = 0;
    // the zero-length terminator has been read, or a read of image data failed
    bool dataEnded = false;
    // bytes of CodeBuffer that hold image data, 0-64
    uint16_t bytesHeld = 0;
};

extern LzwState lzwState;

// Pixels of the current image that a writer can still place: width x the
// larger of its height and 480 lines (past that every pixel is dropped, so
// the rest of the data is only read through, not expanded). Set by the
// decode driver for each image; direct callers may leave it unlimited.
extern uint32_t storablePixels;

// Expands one image's data from the reader into the current RunWriter. The
// input stands at the minimum code size byte; on success with well-formed
// data it stands right after the zero-length terminator.
bool expandImageData();
