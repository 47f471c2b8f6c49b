// The GIF variable-length-code LZW decompressor: one image's coded data from
// the input reader, decoded strings handed to the image's RunWriter. How it
// works, and why it is built so: the note at the top of gif/lzw.cpp.
#pragma once

#include <cstdint>

#include "gif/decode_poll.h"
#include "raster/image_output.h"

constexpr uint16_t LzwTableEntries = 4096;
constexpr uint8_t LzwMaxCodeBits = 12;
// Image data bytes held at once. Refilled when three or fewer remain (a code
// is read from three bytes inside the buffer), so the refill takes 1,021 or
// more bytes a time.
constexpr uint16_t CodeBufferBytes = 1024;
constexpr uint16_t CodeBufferRefillByte = CodeBufferBytes - 3;
// The poll comes after this many bytes of image data from the byte where the
// last poll found the next code: the cadence of a 64-byte window refilled
// once three or fewer bytes remain, which the program's timing is built on.
constexpr uint16_t PollSpanBytes = 61;

// Pixels waiting for the writer are handed on once they reach this many,
// looked at after each string longer than ShortStringPixels and at each stop
// of the fetch (a poll or a refill), not after every code.
constexpr uint16_t PixelStackBytes = LzwTableEntries;
constexpr uint16_t ShortStringPixels = 8;
// Codes that can start between two stops: a stop comes at the latest a poll
// span after the last, and no code is narrower than 2 bits.
constexpr uint16_t MostCodesBetweenStops = PollSpanBytes * 8 / 2 + 1;
// What can join the waiting pixels before they are looked at: the short
// strings of the codes up to the next stop, then one string of up to 4,094.
constexpr uint16_t PixelStackSlack = MostCodesBetweenStops * ShortStringPixels + LzwTableEntries;
// Strings of this many pixels or more whose pixels are all one value are
// stored as a fill of that value (see LzwTables::oneColour).
constexpr uint16_t OneColourFrom = 2 * ShortStringPixels + 1;

// The decompressor's tables and buffers in one record, so that the inner loop
// reaches every one of them from a single address.
struct LzwTables {
    // Every string of the table, kept so that it is copied eight pixels at a
    // time. A string is a chain of blocks: its last block holds 1-8 pixels
    // (length - 1) mod 8 + 1, every block before it 8. Each has one entry
    // more than the codes, which takes the entry a full table would add and
    // is never read.
    // for each code: the pixels (through the ColourIndexMap) of its string's last block, first in
    // the low byte
    uint64_t stringBlocks[LzwTableEntries + 1];
    // for each code, one word read and written at once (see StringInfo in
    // gif/string_info.h): the first pixel of its string (through the ColourIndexMap),
    // its length, 1-4,094, and for a table code the code whose string is this
    // one without its last block. A length of 0 marks the clear and end codes
    // and every code from nextCode on, which name no string yet. Every entry a
    // code can name is written in the image before it is read, so nothing an
    // earlier image left here is ever seen.
    uint32_t stringInfo[LzwTableEntries + 1];
    // for a code whose last block a copy passes through, the code two
    // blocks shorter (its prefix's prefix) once a copy has looked it up; 0
    // before that (no string of two or more blocks is a literal's). Zeroed
    // with stringInfo.
    uint16_t skipTo[LzwTableEntries + 1];
    // decoded pixels on their way to the writer, several strings in display
    // order; 64 bytes beyond for the stores of a string's fill, which
    // reach up to 47 bytes past its end (those of a block copy up to 7)
    uint8_t pixelStack[PixelStackBytes + PixelStackSlack + 64];
    // for each code, the length of its string once nothing more of the
    // image is stored, when the read-through follows lengths alone: the
    // literals' and control codes' and those of the strings made so far
    // copied from stringInfo as it starts, every other entry written before
    // it is read, in that image
    uint16_t throughLengths[LzwTableEntries + 1];
    // image data bytes with the sub-block size bytes removed; 16 bytes
    // beyond for the eight-byte loads ahead of the code being read
    uint8_t codeBuffer[CodeBufferBytes + 16];
    // while the assembly short-string loop runs (gif/short_codes_x86.h),
    // the code buffer bit where its whole rounds end, at most its stop: a
    // word reached from the tables' address, as the loop has no register
    // left for it, nor for the address of one of its own on the stack; read
    // only after the loop has set it
    uint32_t wholeRoundsEnd;
    // for each code the general loop made (runCodes in gif/expansion_loops.cpp)
    // after a string of two blocks or more, 1 when its string is one pixel
    // value over and over, else 0: every string of OneColourFrom pixels or
    // more is made there (the string before it is longer than a block, and
    // the entry after a long string is made in that loop), so such a string
    // of one value is filled, not walked block by block. Read only for those
    // strings, each written in its image before it is read.
    uint8_t oneColour[LzwTableEntries + 1];
};

extern LzwTables lzwTables;

// The decompressor's tables and buffers together, for the memory it holds.
constexpr uint32_t LzwTableBytes = sizeof(LzwTables);

// How far the tables are written, kept from one image to the next so that an
// image clears and fills only what the images before it used. Past each mark
// the table holds zeros (it starts zeroed, and only the expansions write it).
// These marks only save work: every entry a code can name is written in its
// image before it is read, so no image sees what an earlier one left.
struct LzwTableMarks {
    // Every stringInfo entry from this one on holds 0: every clear code of
    // the full expansion zeroes the entries made before it (the read-through
    // writes none, and raises this mark over all the expansion wrote as it
    // starts), and an image zeroes
    // those from its clear code up to here at its start (a small image after
    // a small one zeroes a few hundred, not 4,097).
    uint32_t infoWrittenEnd = 0;
    // Every skipTo entry from this one on holds 0: only copies of long strings
    // set them, so a picture of short strings zeroes none at its clear codes.
    uint32_t shortCutsEnd = 0;
    // The literal entries below this code hold the strings of literalsMap's
    // colours (the ColourIndexMap of the image that made them).
    uint32_t literalsMade = 0;
    uint8_t literalsMap[256] = {};
};

extern LzwTableMarks lzwTableMarks;

// Zeroes every entry the marks say is written but the literals' strings, and
// sets the marks so: called as a new picture starts, so that nothing of an
// earlier picture reaches the next, not even in what is cleared. The
// literals stay, being no more than the colour map's copy that every image
// compares with its own map (a picture after one with the same map, every
// dithered one, then makes none).
void forgetEarlierImages();

// How the steady loop runs the codes whose strings are short (the most of a
// small or poorly compressed picture): in a C++ loop of their own, or where
// the machine has BMI2 in x86-64 assembly (a whole decode of such a picture
// about a fifth fewer instructions than with the C++ one). Every other code goes
// through the general C++ loop either way, and the pixels are the same;
// tests run each the machine has.
enum class CodeLoop : uint8_t { Portable, Bmi2 };
// The fastest this machine and build have.
CodeLoop fastestCodeLoop();
bool codeLoopAvailable(CodeLoop loop);
// For the benchmark (vistrel-bench --loop portable): the fastest loop is
// the portable one even where the machine has BMI2, so that the loop every
// other machine and the web build run can be measured here. Never set by
// the program.
void holdToPortableLoop(bool hold);

// What one image's expansion is given: everything it needs beyond the input
// reader (which stands at the image data), the ColourIndexMap and its own
// tables. The decode driver fills one for each image (gif/decoder.cpp).
struct ImageExpansion {
    // where the decoded pixels go, several strings a call, in display order
    RunWriter writer = nullptr;
    // called at every poll of the code stream (see PollSpanBytes); never null
    DecodePoll poll = nullptr;
    // Pixels of the image that the writer can still place; past them every
    // pixel is dropped, so the rest of the data is only read through, not
    // expanded. UINT32_MAX: no limit.
    uint32_t storablePixels = UINT32_MAX;
    // Pixels the image has (width x height). Data that end with their
    // terminator but no end code are a whole image once they have given this
    // many; UINT32_MAX asks for the end code.
    uint32_t imagePixels = UINT32_MAX;
    // Whether the waiting pixels go to the writer before every poll. A picture
    // drawn straight onto the screen must be as far as its data whenever the
    // user is served; one decoded into a buffer is not seen before it is
    // whole, so its pixels wait until the stack is full, which gives the
    // writer fewer and longer runs.
    bool handOnBeforePoll = true;
    // the steady loop's way with short strings; one codeLoopAvailable says yes to
    CodeLoop loop = CodeLoop::Portable;
};

// The expansion under way: set up afresh by each expandImageData, nothing in
// it read before it is set for the image, so nothing carries to the next.
struct LzwState {
    // what the expansion was given
    ImageExpansion image;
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
    // bit in the code buffer where the next code starts: byte index x 8 + bit offset, 0-8192
    uint16_t bitPosition = 0;
    // bit at or after which the next fetch polls, 0-8,664
    uint16_t pollBit = 0;
    // the smaller of pollBit and the refill bit: where the next fetch stops
    uint16_t stopBit = 0;
    // bytes of the current data sub-block not yet taken from the file, 0-255
    uint16_t blockLeft = 0;
    // the zero-length terminator has been read, or a read of image data failed
    bool dataEnded = false;
    // the data ended with their terminator, not with the file or a failed read
    bool terminatorRead = false;
    // bytes of the code buffer that hold image data, 0-1024
    uint16_t bytesHeld = 0;
};

extern LzwState lzwState;

// Expands one image's data from the reader into image.writer. The input
// stands at the minimum code size byte; on success with well-formed data it
// stands right after the zero-length terminator.
bool expandImageData(const ImageExpansion& image);
