// The expansion's steady loop: codes after the first of a table, each a
// string made in this image copied from the table to the pixel stack, and
// the table steps it shares with the rest of the expansion (gif/lzw.cpp) and
// the read-through (gif/read_through.cpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gif/lzw.h"
#include "gif/string_info.h"

// Entries from up to to name no string again, and no copy keeps a short cut
// through them.
inline void forgetEntries(LzwTables& t, uint32_t from, uint32_t to) {
    std::fill(t.stringInfo + from, t.stringInfo + to, 0u);
    uint32_t& shortCutsEnd = lzwTableMarks.shortCutsEnd;
    if (from < shortCutsEnd) {
        std::fill(t.skipTo + from, t.skipTo + std::min(to, shortCutsEnd), uint16_t{0});
        if (to >= shortCutsEnd) {
            shortCutsEnd = from;
        }
    }
}

// Copies a code's string to at, last block first; every store is eight
// bytes, the first one reaching up to 7 bytes past the string's end.
// Gives the string's last block, which the entry after it builds on.
inline uint64_t copyString(LzwTables& t, uint8_t* at, uint32_t code, uint32_t info) {
    static_assert(ShortStringPixels == 8, "a short string is one block");
    const uint32_t length = StringInfo::lengthOf(info);
    const uint64_t last = t.stringBlocks[code];
    if (length <= ShortStringPixels) {
        storeBlock(at, last);
        return last;
    }
    uint8_t* block = at + ((length - 1) & ~7u);
    storeBlock(block, last);
    block -= 8;
    // The blocks before the last, from the prefix on: two a step while three
    // or more remain, so that the walk waits on one load for every two
    // blocks, not on two for each. The step's far end, the prefix's prefix,
    // is kept by the first walk through a block for the walks after it.
    uint32_t node = StringInfo::prefixOf(info);
    while (block - at >= 2 * ShortStringPixels) {
        const uint32_t before = StringInfo::prefixOf(t.stringInfo[node]);
        uint32_t after = t.skipTo[node];
        if (after == 0) [[unlikely]] {
            after = StringInfo::prefixOf(t.stringInfo[before]);
            t.skipTo[node] = static_cast<uint16_t>(after);
            lzwTableMarks.shortCutsEnd = std::max(lzwTableMarks.shortCutsEnd, node + 1);
        }
        storeBlock(block, t.stringBlocks[node]);
        storeBlock(block - 8, t.stringBlocks[before]);
        node = after;
        block -= 2 * ShortStringPixels;
    }
    storeBlock(block, t.stringBlocks[node]);
    if (block != at) {
        storeBlock(at, t.stringBlocks[StringInfo::prefixOf(t.stringInfo[node])]);
    }
    return last;
}

// Stores a string of length pixels (OneColourFrom or more) all of the one
// value pixel at at: eight stores for up to 64 pixels, whatever the length,
// the last reaching up to 47 bytes past its end (beyond 64, sixteen-byte
// steps, up to 15 past). No block of the table is read, so the stores wait
// on no load, and up to 64 pixels no count is tested, where the walk of the
// blocks waits on a load every two blocks and ends by its length. Most long
// strings of a picture of few colours, its runs of one colour, are such.
inline void fillString(uint8_t* at, uint32_t length, uint8_t pixel) {
    const uint64_t each = uint64_t{pixel} * 0x0101010101010101u;
    uint8_t* const end = at + length;
    for (int k = 0; k < 8; ++k)
        std::memcpy(at + 8 * k, &each, sizeof each);
    if (length <= 64) [[likely]]
        return;
    at += 64;
    do {
        std::memcpy(at, &each, sizeof each);
        std::memcpy(at + 8, &each, sizeof each);
        at += 16;
    } while (at < end);
}

// Whether a string of two blocks (info, its last block, made in either
// loop: an entry that short has no oneColour) is one value sixteen times:
// its block prefix's eight pixels and its own eight.
inline bool isOneColour(const LzwTables& t, uint32_t info, uint64_t last) {
    const uint64_t each = uint64_t{StringInfo::firstPixelOf(info)} * 0x0101010101010101u;
    return t.stringBlocks[StringInfo::prefixOf(info)] == each && last == each;
}

// nextCode has passed the widest code of the current width: the codes grow
// one bit wider, or at 12 bits the table is full and takes no entry until the
// next clear code, as the GIF format intends for encoders that go on without
// one. (A full table comes here at every code; the test against the mask
// saves the loop a register for a separate limit.)
// (Of either width: the read-through keeps its state in 64-bit words.)
template <typename Word> inline void growOrHold(Word& nextCode, Word& codeSize, Word& codeMask) {
    if (nextCode > LzwTableEntries) {
        nextCode = LzwTableEntries;
    } else if (codeSize < LzwMaxCodeBits) {
        ++codeSize;
        codeMask = 2 * codeMask + 1;
    }
}

// The steady loop's state between two of its ends.
struct CodeRun {
    uint32_t bitPosition;
    uint32_t stopBit;
    uint32_t codeSize;
    uint32_t codeMask;
    uint32_t nextCode;
    uint32_t previousCode;
    // the previous string's info word, for the entry that follows it
    uint32_t previousInfo;
    // pixels waiting at the bottom of the pixel stack for the writer
    uint32_t waiting;
    // and the previous string's last block
    uint64_t previousBlock;
    // the control code that ended the run
    uint32_t controlCode;
};

enum class RunEnd : uint8_t { Stop, ControlCode, StackFull };

// Codes after the first of a table, each a string made in this image and
// copied to the pixel stack, from the one at bitPosition (which the caller
// has served if it lies at the stop) until the next code starts at a stop
// that is more than a poll, a control code comes or a long string fills the
// stack. Kept apart from the rest of the expansion, with a call only on the
// way of a poll, so that its state stays in registers.
template <CodeLoop Loop> RunEnd runCodes(CodeRun& run, LzwTables& t, uint32_t clearCode);
