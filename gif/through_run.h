// The read-through's steady loop: codes whose strings are in the table,
// followed for their widths and lengths alone, in the lengths table, with
// everything else (control codes, codes beyond the table, the data's end)
// left to gif/read_through.cpp.
#pragma once

#include <cstdint>

#include "gif/lzw.h"

// The read-through's state between two of the steady loop's ends, at full
// width so that the loop keeps no narrowed copy for its exit.
struct ThroughRun {
    uint64_t bitPosition;
    uint64_t stopBit;
    uint64_t codeSize;
    uint64_t codeMask;
    uint64_t nextCode;
    // the previous code's string's length, 1-4,095
    uint64_t previousLength;
    // pixels the data have given so far
    uint64_t decoded;
};

enum class ThroughEnd : uint8_t { Code, DataEnded };

// Follows the codes from the one at bitPosition, the code after a code that
// made or named an entry, serving every stop on the way, until the next code
// is one the steady loop leaves alone (Code): a control code, or one past
// nextCode (corrupt data). That code is not taken: bitPosition is left at it, though
// its entry (nextCode's) may already be written. A code naming nextCode
// itself is followed: the entry is written before its code is read.
// DataEnded: a stop found the data ended before the next code.
ThroughEnd followThroughRun(ThroughRun& run, LzwTables& t);
