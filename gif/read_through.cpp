// The read-through below the last storable line (see gif/read_through.h).
#include "gif/read_through.h"

#include <algorithm>

#include "gif/code_stream.h"
#include "gif/expansion_loops.h"
#include "gif/string_info.h"

bool readThroughImageData(LzwState& s, ReadThroughStart start) {
    LzwTables& t = lzwTables;
    uint32_t* const stringInfo = t.stringInfo;
    const uint32_t clearCode = s.clearCode;
    const uint32_t firstFreeCode = s.firstFreeCode;
    uint32_t bitPosition = s.bitPosition;
    uint32_t stopBit = s.stopBit;
    uint32_t codeSize = s.codeSize;
    uint32_t codeMask = s.codeMask;
    uint32_t nextCode = s.nextCode;
    uint32_t growCode = codeSize < LzwMaxCodeBits ? codeMask + 1 : LzwTableEntries + 1u;
    bool afterClear = start.afterClear;
    uint32_t previousLength = start.previousLength;
    uint64_t decoded = start.decoded;
    // One past the highest entry written since the image started: a clear
    // here zeroes nothing (see clearTable), so the marks must cover them all.
    uint32_t writtenEnd = nextCode + 1;
    auto save = [&] {
        writtenEnd = std::max(writtenEnd, nextCode + 1);
        lzwTableMarks.infoWrittenEnd = std::max(lzwTableMarks.infoWrittenEnd, writtenEnd);
        s.bitPosition = static_cast<uint16_t>(bitPosition);
        s.codeSize = static_cast<uint8_t>(codeSize);
        s.codeMask = static_cast<uint16_t>(codeMask);
        s.codeLimit = static_cast<uint16_t>(codeMask + 1);
        s.nextCode = static_cast<uint16_t>(std::min<uint32_t>(nextCode, LzwTableEntries));
    };
    // The next fetch: false once the data have ended before the code at
    // bitPosition, served first when it starts at the stop.
    auto fetch = [&](uint32_t& code) {
        if (bitPosition >= stopBit) {
            s.bitPosition = static_cast<uint16_t>(bitPosition);
            serviceCodeBuffer(s);
            bitPosition = s.bitPosition;
            stopBit = s.stopBit;
            if (bitPosition + codeSize > s.bytesHeld * 8u) {
                return false;
            }
        }
        code = codeAt(t, bitPosition, codeMask);
        bitPosition += codeSize;
        return true;
    };
    auto dataEnded = [&] {
        save();
        return s.terminatorRead && decoded >= s.image.imagePixels;
    };
    // A clear code zeroes nothing here: the entries below nextCode are all
    // written again before they are read (a code at or past nextCode is
    // taken as naming no string, whatever its entry holds), and the next
    // image zeroes everything up to writtenEnd as it starts, short cuts too.
    // Zeroing at every clear cost a memset of up to 16 KB each.
    auto clearTable = [&] {
        writtenEnd = std::max(writtenEnd, nextCode + 1);
        codeSize = s.minCodeSize + 1u;
        codeMask = 2 * clearCode - 1;
        nextCode = firstFreeCode;
        growCode = codeMask + 1;
    };
    for (;;) {
        uint32_t code = 0;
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
            if (nextCode >= growCode) {
                growCode = ++codeSize < LzwMaxCodeBits ? 2 * growCode : LzwTableEntries + 1u;
                codeMask = 2 * codeMask + 1;
            }
        }
        // Every code after it makes an entry: only its length is followed.
        for (;;) {
            if (!fetch(code)) {
                return dataEnded();
            }
            // Entries at and past nextCode may hold lengths from before the
            // last clear: such a code names no string either.
            uint32_t length = StringInfo::lengthOf(stringInfo[code]);
            if (length == 0 || code >= nextCode) [[unlikely]] {
                if (code - clearCode < 2) {
                    if (code != clearCode) {
                        save();
                        return true;
                    }
                    clearTable();
                    afterClear = true;
                    break;
                }
                length = previousLength + 1;
            }
            stringInfo[nextCode] = (previousLength + 1) << StringInfo::LengthShift;
            if (++nextCode >= growCode) [[unlikely]] {
                if (nextCode > LzwTableEntries) {
                    nextCode = LzwTableEntries;
                } else {
                    if (codeSize < LzwMaxCodeBits) {
                        ++codeSize;
                        codeMask = 2 * codeMask + 1;
                    }
                    growCode = codeSize < LzwMaxCodeBits ? codeMask + 1 : LzwTableEntries + 1u;
                }
            }
            previousLength = length;
            decoded += length;
        }
    }
}
