// The read-through below the last storable line (see gif/read_through.h).
#include "gif/read_through.h"

#include <algorithm>

#include "gif/code_stream.h"
#include "gif/expansion_loops.h"
#include "gif/string_info.h"
#include "gif/through_run.h"

bool readThroughImageData(LzwState& s, ReadThroughStart start) {
    LzwTables& t = lzwTables;
    uint16_t* const lengths = t.throughLengths;
    const uint32_t clearCode = s.clearCode;
    const uint32_t firstFreeCode = s.firstFreeCode;
    ThroughRun run{s.bitPosition,        s.stopBit,    s.codeSize, s.codeMask, s.nextCode,
                   start.previousLength, start.decoded};
    uint64_t& bitPosition = run.bitPosition;
    uint64_t& stopBit = run.stopBit;
    uint64_t& codeSize = run.codeSize;
    uint64_t& codeMask = run.codeMask;
    uint64_t& nextCode = run.nextCode;
    uint64_t& previousLength = run.previousLength;
    uint64_t& decoded = run.decoded;
    bool afterClear = start.afterClear;
    // The lengths of the strings made so far, the literals' and the control
    // codes' (0) with them; from here on only the lengths table is written,
    // so the marks need only cover what the expansion wrote.
    for (uint64_t code = 0; code < nextCode; ++code) {
        lengths[code] = static_cast<uint16_t>(StringInfo::lengthOf(t.stringInfo[code]));
    }
    lzwTableMarks.infoWrittenEnd = std::max(lzwTableMarks.infoWrittenEnd, s.nextCode + 1u);
    auto save = [&] {
        s.bitPosition = static_cast<uint16_t>(bitPosition);
        s.codeSize = static_cast<uint8_t>(codeSize);
        s.codeMask = static_cast<uint16_t>(codeMask);
        s.codeLimit = static_cast<uint16_t>(codeMask + 1);
        s.nextCode = static_cast<uint16_t>(std::min<uint64_t>(nextCode, LzwTableEntries));
    };
    // The next fetch: false once the data have ended before the code at
    // bitPosition, served first when it starts at the stop.
    auto fetch = [&](uint64_t& code) {
        if (bitPosition >= stopBit) {
            s.bitPosition = static_cast<uint16_t>(bitPosition);
            serviceCodeBuffer(s);
            bitPosition = s.bitPosition;
            stopBit = s.stopBit;
            if (bitPosition + codeSize > s.bytesHeld * 8u) {
                return false;
            }
        }
        code = codeAt(t, static_cast<uint32_t>(bitPosition), static_cast<uint32_t>(codeMask));
        bitPosition += codeSize;
        return true;
    };
    auto dataEnded = [&] {
        save();
        return s.terminatorRead && decoded >= s.image.imagePixels;
    };
    // A clear code zeroes nothing: the entries below nextCode are all
    // written again before they are read, and a code past nextCode is taken
    // as naming no string, whatever its entry holds.
    auto clearTable = [&] {
        codeSize = s.minCodeSize + 1u;
        codeMask = 2 * clearCode - 1;
        nextCode = firstFreeCode;
    };
    for (;;) {
        uint64_t code = 0;
        // After a clear code: a literal, whatever its value, and no entry;
        // a further clear code clears again, an end code ends.
        while (afterClear) {
            if (!fetch(code)) {
                return dataEnded();
            }
            if (code - clearCode < 2) {
                if (code != clearCode) {
                    save();
                    return true;
                }
                clearTable();
                continue;
            }
            afterClear = false;
            previousLength = 1;
            ++decoded;
            if (nextCode > codeMask) {
                growOrHold(nextCode, codeSize, codeMask);
            }
        }
        // Every code after it makes an entry until the table is full. The
        // steady loop takes them up to the stop or a code it leaves here.
        for (;;) {
            if (followThroughRun(run, t) == ThroughEnd::DataEnded || !fetch(code)) {
                return dataEnded();
            }
            // Written first, as in the steady loop; a full table writes the
            // spare entry, which no code names.
            lengths[nextCode] = static_cast<uint16_t>(previousLength + 1);
            uint64_t length = lengths[code];
            if (length == 0 || code > nextCode) [[unlikely]] {
                if (code - clearCode < 2) {
                    if (code != clearCode) {
                        save();
                        return true;
                    }
                    clearTable();
                    afterClear = true;
                    break;
                }
                // A code beyond nextCode is taken as nextCode.
                length = previousLength + 1;
            }
            if (++nextCode > codeMask) [[unlikely]] {
                growOrHold(nextCode, codeSize, codeMask);
            }
            previousLength = length;
            decoded += length;
        }
    }
}
