// The read-through below the last storable line: the rest of an image's
// data once nothing more of it can be stored.
#pragma once

#include <cstdint>

#include "gif/lzw.h"

// How far an expansion had come when nothing more could be stored.
struct ReadThroughStart {
    // the next code follows a clear code (or starts the data)
    bool afterClear = true;
    // length of the previous code's string, 1-4,093
    uint32_t previousLength = 1;
    // pixels the data have given so far
    uint64_t decoded = 0;
};

// Data past the point where anything can be stored: codes are followed for
// their widths and their strings' lengths only, so that the end code is found,
// the input left where a full expansion would leave it, and data without an
// end code judged by the pixels they gave, as a full expansion would. The
// lengths are kept in lzwTables.throughLengths, stringInfo is left as the
// expansion wrote it; 0 names no string, and so does every code past the next
// entry (a clear here zeroes nothing).
bool readThroughImageData(LzwState& s, ReadThroughStart start);
