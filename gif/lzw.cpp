// The GIF variable-length-code LZW decompressor. Codes are packed least
// significant bit first, start one bit wider than the minimum code size and
// grow to 12 bits; decoded strings go to the RunWriter whole (several to a
// call), already translated through the ColourIndexMap.
#include "gif/lzw.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "colour/palette_mapping.h"
#include "gif/input_reader.h"
#include "raster/image_output.h"
#include "selection/commands.h"

uint8_t PixelStack[PixelStackBytes + 8];
uint8_t CodeBuffer[CodeBufferBytes];
uint64_t StringBlocks[LzwTableEntries];
uint16_t BlockPrefix[LzwTableEntries];
uint16_t StringLength[LzwTableEntries];
uint8_t FirstPixelTable[LzwTableEntries];
LzwState lzwState;
uint32_t storablePixels = UINT32_MAX;
uint32_t imagePixels = UINT32_MAX;

// A string block's first pixel is its low byte, which is the first byte in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

// Codes wider than this cannot index the 4,096-entry tables.
constexpr uint8_t LargestMinCodeSize = LzwMaxCodeBits - 1;
constexpr uint16_t RefillBit = CodeBufferRefillByte * 8;
constexpr uint16_t EmptyBufferBit = CodeBufferBytes * 8;

void resetCodeTable(LzwState& s) {
    s.codeSize = static_cast<uint8_t>(s.minCodeSize + 1);
    s.clearCode = static_cast<uint16_t>(1u << s.minCodeSize);
    s.endCode = static_cast<uint16_t>(s.clearCode + 1);
    s.firstFreeCode = static_cast<uint16_t>(s.clearCode + 2);
    s.nextCode = s.firstFreeCode;
    s.codeLimit = static_cast<uint16_t>(2 * s.clearCode);
    s.codeMask = static_cast<uint16_t>(s.codeLimit - 1);
}

// Moves the 0-3 unread bytes to the front and tops the buffer up with image
// data. Nothing after the terminator is ever taken: that byte belongs to the
// next block of the file.
void refillCodeBuffer(LzwState& s) {
    uint16_t firstUnread = static_cast<uint16_t>(s.bitPosition >> 3);
    uint16_t kept =
        s.bytesHeld > firstUnread ? static_cast<uint16_t>(s.bytesHeld - firstUnread) : 0;
    std::memmove(CodeBuffer, CodeBuffer + firstUnread, kept);
    s.bitPosition = static_cast<uint16_t>(s.bitPosition & 7);
    // A poll not yet due moves to the front with the bytes it lies in.
    const uint16_t droppedBits = static_cast<uint16_t>(8 * firstUnread);
    s.pollBit = static_cast<uint16_t>(s.pollBit > droppedBits ? s.pollBit - droppedBits : 0);
    s.bytesHeld = kept;
    while (!s.dataEnded && s.bytesHeld < CodeBufferBytes) {
        uint16_t value = 0;
        if (s.blockLeft == 0) {
            // A size of 0 is the terminator; a failed read ends the data the
            // same way, keeping the bytes taken before it.
            if (!takeByte(value)) {
                s.dataEnded = true;
                break;
            }
            if (value == 0) {
                s.dataEnded = true;
                s.terminatorRead = true;
                break;
            }
            s.blockLeft = value;
        }
        uint16_t wanted =
            std::min<uint16_t>(static_cast<uint16_t>(CodeBufferBytes - s.bytesHeld), s.blockLeft);
        uint16_t taken = takeSomeBytes(CodeBuffer + s.bytesHeld, wanted);
        if (taken == 0) {
            s.dataEnded = true;
            break;
        }
        s.bytesHeld = static_cast<uint16_t>(s.bytesHeld + taken);
        s.blockLeft = static_cast<uint16_t>(s.blockLeft - taken);
    }
}

// Called when the next code starts at s.stopBit or later: the poll when its
// bytes are consumed, the refill when the buffer runs low, either or both.
[[gnu::noinline]] void serviceCodeBuffer(LzwState& s) {
    const bool pollDue = s.bitPosition >= s.pollBit;
    if (pollDue) {
        // The poll keeps the selection screen (or the scroll keys) alive
        // during a decode; it must leave the reader, these tables and the
        // writer alone.
        (void)selectionStep();
    }
    if (s.bitPosition >= RefillBit) {
        refillCodeBuffer(s);
    }
    if (pollDue) {
        s.pollBit = static_cast<uint16_t>(((s.bitPosition >> 3) + PollSpanBytes) * 8);
    }
    s.stopBit = std::min(s.pollBit, RefillBit);
}

// The three bytes at the code's first byte as one little-endian number (the
// fourth byte loaded with them is never reached by a 12-bit code).
inline uint32_t codeWindow(uint32_t bitPosition) {
    const uint8_t* at = CodeBuffer + (bitPosition >> 3);
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// How far an expansion had come when nothing more could be stored.
struct ReadThroughStart {
    // the next code follows a clear code (or starts the data)
    bool afterClear = true;
    // length of the previous code's string, 1-4,093
    uint32_t previousLength = 1;
    // pixels the image still lacks, 0 once it has them all
    uint32_t pixelsMissing = 0;
};

// Data past the point where anything can be stored: codes are followed for
// their widths and their strings' lengths only, so that the end code is found,
// the input left where a full expansion would leave it, and data without an
// end code judged by the pixels they gave, as a full expansion would.
bool readThroughImageData(LzwState& s, ReadThroughStart start) {
    const uint32_t clearCode = s.clearCode;
    uint32_t bitPosition = s.bitPosition;
    uint32_t stopBit = s.stopBit;
    uint32_t bitsHeld = s.bytesHeld * 8u;
    uint32_t codeSize = s.codeSize;
    uint32_t codeMask = s.codeMask;
    uint32_t nextCode = s.nextCode;
    bool afterClear = start.afterClear;
    uint32_t previousLength = start.previousLength;
    uint32_t pixelsMissing = start.pixelsMissing;
    auto save = [&] {
        s.bitPosition = static_cast<uint16_t>(bitPosition);
        s.codeSize = static_cast<uint8_t>(codeSize);
        s.codeMask = static_cast<uint16_t>(codeMask);
        s.codeLimit = static_cast<uint16_t>(codeMask + 1);
        s.nextCode = static_cast<uint16_t>(nextCode);
    };
    for (;;) {
        if (bitPosition >= stopBit) {
            s.bitPosition = static_cast<uint16_t>(bitPosition);
            serviceCodeBuffer(s);
            bitPosition = s.bitPosition;
            bitsHeld = s.bytesHeld * 8u;
            stopBit = s.stopBit;
        }
        if (bitPosition + codeSize > bitsHeld) {
            save();
            return s.terminatorRead && pixelsMissing == 0;
        }
        const uint32_t code = (codeWindow(bitPosition) >> (bitPosition & 7)) & codeMask;
        bitPosition += codeSize;
        if (code - clearCode < 2) {
            if (code != clearCode) {
                save();
                return true;
            }
            codeSize = s.minCodeSize + 1u;
            codeMask = 2 * clearCode - 1;
            nextCode = clearCode + 2;
            afterClear = true;
            continue;
        }
        uint32_t length = 1;
        if (!afterClear) {
            length = code >= nextCode ? previousLength + 1 : StringLength[code];
            if (nextCode < LzwTableEntries) {
                StringLength[nextCode] = static_cast<uint16_t>(previousLength + 1);
                ++nextCode;
            }
        }
        afterClear = false;
        if (nextCode > codeMask && codeSize < LzwMaxCodeBits) {
            ++codeSize;
            codeMask = 2 * codeMask + 1;
        }
        previousLength = length;
        pixelsMissing = pixelsMissing > length ? pixelsMissing - length : 0;
    }
}

// The next table entry: the previous code's string (of the length given)
// and one more pixel.
inline void addEntry(uint32_t entry, uint32_t previous, uint32_t length, uint8_t pixel) {
    // The previous string's last block takes the pixel, or when it is full
    // the pixel starts a block of its own after it.
    uint32_t slot = length & 7u;
    uint64_t kept = slot != 0 ? StringBlocks[previous] : 0;
    StringBlocks[entry] = kept | uint64_t{pixel} << (8 * slot);
    BlockPrefix[entry] = static_cast<uint16_t>(slot != 0 ? BlockPrefix[previous] : previous);
    StringLength[entry] = static_cast<uint16_t>(length + 1);
    FirstPixelTable[entry] = FirstPixelTable[previous];
}

// Copies a code's string to at, last block first; every store is eight
// bytes, the first one reaching up to 7 bytes past the string's end.
inline void copyString(uint8_t* at, uint16_t code, uint16_t length) {
    uint8_t* block = at + length - ((length - 1u) & 7u) - 1;
    for (;;) {
        std::memcpy(block, &StringBlocks[code], 8);
        if (block == at) {
            return;
        }
        code = BlockPrefix[code];
        block -= 8;
    }
}

} // namespace

bool expandImageData() {
    LzwState& s = lzwState;
    s.bitPosition = EmptyBufferBit;
    s.pollBit = 0;
    s.stopBit = 0;
    s.blockLeft = 0;
    s.bytesHeld = 0;
    s.dataEnded = false;
    s.terminatorRead = false;
    uint16_t value = 0;
    if (!takeByte(value)) {
        return false;
    }
    s.minCodeSize = static_cast<uint8_t>(value);
    // 0 would leave no room for a literal beside the two control codes;
    // above 11 the first code would already be wider than the tables.
    if (s.minCodeSize == 0 || s.minCodeSize > LargestMinCodeSize) {
        return false;
    }
    resetCodeTable(s);

    const uint32_t clearCode = s.clearCode;
    const uint32_t firstFreeCode = s.firstFreeCode;
    // The literals' strings, translated once for the image. Literals wider
    // than a byte (minimum code size 9-11) keep their low 8 bits.
    for (uint32_t code = 0; code < clearCode; ++code) {
        uint8_t pixel = ColourIndexMap[static_cast<uint8_t>(code)];
        StringBlocks[code] = pixel;
        StringLength[code] = 1;
        FirstPixelTable[code] = pixel;
    }
    const uint32_t storable = storablePixels;
    if (storable == 0) {
        return readThroughImageData(s, {true, 1, imagePixels});
    }

    // The hot fields live in locals (the pixel stores are byte stores, which
    // could alias anything) and go to s for the refill and at every exit.
    const RunWriter writer = currentRunWriter;
    uint32_t bitPosition = s.bitPosition;
    uint32_t stopBit = s.stopBit;
    uint32_t bitsHeld = 0;
    uint32_t codeSize = s.codeSize;
    uint32_t codeMask = s.codeMask;
    uint32_t nextCode = s.nextCode;
    uint32_t previousCode = 0;
    // the previous string's length and first pixel, for the entry that
    // follows it
    uint32_t previousLength = 1;
    uint8_t previousFirstPixel = 0;
    // pixels waiting at the bottom of PixelStack for the writer
    uint32_t waiting = 0;
    // pixels handed to the writer so far
    uint64_t handed = 0;

    auto save = [&] {
        s.bitPosition = static_cast<uint16_t>(bitPosition);
        s.codeSize = static_cast<uint8_t>(codeSize);
        s.codeMask = static_cast<uint16_t>(codeMask);
        s.codeLimit = static_cast<uint16_t>(codeMask + 1);
        s.nextCode = static_cast<uint16_t>(nextCode);
        s.previousCode = static_cast<uint16_t>(previousCode);
    };
    // Hands the waiting pixels to the writer; true once nothing more of the
    // image can be stored.
    auto flush = [&] {
        if (waiting == 0) {
            return false;
        }
        writer(PixelStack, static_cast<uint16_t>(waiting));
        handed += waiting;
        waiting = 0;
        return handed >= storable;
    };
    // The pixels decoded so far, and those of a string not yet on the stack.
    auto missingAfter = [&](uint32_t notStacked) {
        const uint64_t decoded = handed + waiting + notStacked;
        return decoded < imagePixels ? static_cast<uint32_t>(imagePixels - decoded) : 0u;
    };
    // Nothing more can be stored: the rest of the data is only read.
    auto readRest = [&](bool afterClear, uint32_t notStacked) {
        save();
        return readThroughImageData(s, {afterClear, previousLength, missingAfter(notStacked)});
    };
    // The data ended before an end code: a whole image if they ended with
    // their terminator after the image's last pixel, as every GIF reader
    // takes them; otherwise a failure, the pixels before it kept.
    auto dataEnded = [&] {
        const bool whole = s.terminatorRead && missingAfter(0) == 0;
        flush();
        save();
        return whole;
    };
    // A clear code empties the table and narrows the codes again.
    auto clearTable = [&] {
        codeSize = s.minCodeSize + 1u;
        codeMask = 2 * clearCode - 1;
        nextCode = firstFreeCode;
    };
    auto growWhenFull = [&] {
        if (nextCode > codeMask && codeSize < LzwMaxCodeBits) {
            ++codeSize;
            codeMask = 2 * codeMask + 1;
        }
    };
    enum Fetched : uint8_t { Code, DataEnded, NothingStorable };
    auto fetch = [&](uint32_t& code) {
        if (bitPosition >= stopBit) {
            // What is decoded goes to the writer before the poll, so the
            // screen is as far as the data whenever the user is served.
            if (bitPosition >= s.pollBit && flush()) {
                return NothingStorable;
            }
            s.bitPosition = static_cast<uint16_t>(bitPosition);
            serviceCodeBuffer(s);
            bitPosition = s.bitPosition;
            bitsHeld = s.bytesHeld * 8u;
            stopBit = s.stopBit;
        }
        // Only once the data have ended can a code reach past the bytes held.
        if (bitPosition + codeSize > bitsHeld) {
            return DataEnded;
        }
        code = (codeWindow(bitPosition) >> (bitPosition & 7)) & codeMask;
        bitPosition += codeSize;
        return Code;
    };

    // The data should start with a clear code; if they don't, the first code
    // is taken as the code after a clear code would be.
    for (;;) {
        uint32_t code = 0;
        // After a clear code: a further clear code just clears again, and
        // an end code ends an image without pixels.
        for (;;) {
            Fetched fetched = fetch(code);
            if (fetched == DataEnded) {
                return dataEnded();
            }
            if (fetched == NothingStorable) {
                return readRest(true, 0);
            }
            if (code - clearCode >= 2) {
                break;
            }
            if (code != clearCode) {
                flush();
                save();
                return true;
            }
            clearTable();
        }
        // Taken as a literal whatever its value; no table entry follows it.
        const uint8_t pixel = ColourIndexMap[static_cast<uint8_t>(code)];
        if (code >= firstFreeCode) {
            // Corrupt data: a code that names an entry not made since the
            // clear. Taken as the literal of its low byte, it stands for that
            // one-pixel string until its entry is made, so what the next
            // entries build on it is this image's alone, never what an
            // earlier image left in the table.
            StringBlocks[code] = pixel;
            StringLength[code] = 1;
            FirstPixelTable[code] = pixel;
        }
        previousCode = code;
        previousLength = 1;
        previousFirstPixel = pixel;
        if (waiting == PixelStackBytes && flush()) {
            return readRest(false, 1);
        }
        PixelStack[waiting++] = pixel;
        // With a minimum code size of 1 the first table code (4) is already
        // past the 2-bit codes: the code after this one may name it, so the
        // width grows now, as GIF encoders and decoders have it.
        growWhenFull();

        // Every string in the table was made in this image: copy it.
        for (;;) {
            Fetched fetched = fetch(code);
            if (fetched == DataEnded) {
                return dataEnded();
            }
            if (fetched == NothingStorable) {
                return readRest(false, 0);
            }
            if (code - clearCode < 2) {
                if (code != clearCode) {
                    flush();
                    save();
                    return true;
                }
                clearTable();
                break;
            }
            // A code at or beyond nextCode (in well-formed data only nextCode
            // itself) is the previous string and its own first character:
            // that entry is made first and then copied like any other. A
            // larger code is decoded as though it were nextCode.
            bool repeat = code >= nextCode;
            uint8_t firstPixel = repeat ? previousFirstPixel : FirstPixelTable[code];
            uint32_t length = repeat ? previousLength + 1 : StringLength[code];
            code = repeat ? nextCode : code;
            // A full table takes no entry until the next clear code, as the
            // GIF format intends for encoders that go on without one.
            if (nextCode < LzwTableEntries) {
                addEntry(nextCode, previousCode, previousLength, firstPixel);
                ++nextCode;
                growWhenFull();
            }
            previousCode = code;
            previousLength = length;
            previousFirstPixel = firstPixel;
            if (waiting + length > PixelStackBytes && flush()) {
                return readRest(false, length);
            }
            copyString(PixelStack + waiting, static_cast<uint16_t>(code),
                       static_cast<uint16_t>(length));
            waiting += length;
        }
    }
}
