// The code stream of an expansion: the code buffer, its refill from the
// image data's sub-blocks, the polls, and the one planned stop where a fetch
// must leave its loop for either (or for the data's end).
//
// The loops fetch codes from lzwTables.codeBuffer while the next code starts
// before lzwState.stopBit; a code starting at the stop or later goes through
// serviceCodeBuffer first (or, inside a run of codes, pollWithinRun of
// gif/expansion_loops.cpp: the same poll and plan without the run's end).
// The stop is the nearer of the next poll and the refill, and once the data
// have ended also where a code could reach past the bytes held, so that a
// fetch between stops never looks at the buffer's fill.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "gif/lzw.h"

// A code starting at this bit or later refills the buffer first: the three
// bytes a 12-bit code can touch then still lie in the 1,024 held.
constexpr uint16_t RefillBit = CodeBufferRefillByte * 8;
// bitPosition of an empty buffer: its first fetch refills.
constexpr uint16_t EmptyBufferBit = CodeBufferBytes * 8;
// A code starting this many bits or more before the end of the data held
// lies inside them, whatever its width.
constexpr uint16_t WidestCodeBits = LzwMaxCodeBits;

// The next poll comes a poll span after the byte the code at bitPosition
// starts in.
inline uint16_t nextPollBit(uint32_t bitPosition) {
    return static_cast<uint16_t>(((bitPosition >> 3) + PollSpanBytes) * 8);
}

// Where the next fetch stops: at the next poll or the refill, whichever
// comes first, and once the data have ended where a code could reach past
// the bytes held.
inline void planNextStop(LzwState& s) {
    uint16_t stop = std::min(s.pollBit, RefillBit);
    if (s.dataEnded) {
        const uint16_t bitsHeld = static_cast<uint16_t>(s.bytesHeld * 8);
        stop = std::min<uint16_t>(
            stop, bitsHeld > WidestCodeBits ? static_cast<uint16_t>(bitsHeld - WidestCodeBits) : 0);
    }
    s.stopBit = stop;
}

// Called when the next code starts at s.stopBit or later: the poll when its
// bytes are consumed, the refill when the buffer runs low, either or both;
// then the next stop planned.
void serviceCodeBuffer(LzwState& s);

// The code at bitPosition: the three bytes at its first byte as one
// little-endian number (the fourth byte loaded with them is never reached by
// a 12-bit code), shifted down to its first bit. The buffer holds 16 bytes
// beyond its 1,024, so the load stays inside it wherever a code starts.
inline uint32_t codeAt(const LzwTables& t, uint32_t bitPosition, uint32_t codeMask) {
    uint32_t window = 0;
    std::memcpy(&window, t.codeBuffer + (bitPosition >> 3), sizeof window);
    if constexpr (std::endian::native == std::endian::big) {
        window = __builtin_bswap32(window);
    }
    return (window >> (bitPosition & 7)) & codeMask;
}
