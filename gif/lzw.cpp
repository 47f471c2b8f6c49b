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

uint16_t PrefixTable[LzwTableEntries];
uint8_t SuffixTable[LzwTableEntries];
uint8_t PixelStack[PixelStackBytes + 8];
uint8_t CodeBuffer[CodeBufferBytes];
uint64_t StringBlocks[LzwTableEntries];
uint16_t BlockPrefix[LzwTableEntries];
uint16_t StringLength[LzwTableEntries];
uint8_t FirstPixelTable[LzwTableEntries];
LzwState lzwState;
uint32_t storablePixels = UINT32_MAX;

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

// Moves the 0-3 unread bytes to the front and tops the buffer up to 64 bytes
// of image data. The next sub-block's size byte is read only when its bytes
// are wanted, and nothing after the terminator is ever taken: that byte
// belongs to the next block of the file.
[[gnu::noinline]] void refillCodeBuffer(LzwState& s) {
    // The poll keeps the selection screen (or the scroll keys) alive during a
    // decode; it must leave the reader, these tables and the writer alone.
    (void)selectionStep();
    uint16_t firstUnread = static_cast<uint16_t>(s.bitPosition >> 3);
    uint16_t kept = s.bytesHeld > firstUnread ? static_cast<uint16_t>(s.bytesHeld - firstUnread) : 0;
    std::memmove(CodeBuffer, CodeBuffer + firstUnread, kept);
    s.bitPosition = static_cast<uint16_t>(s.bitPosition & 7);
    s.bytesHeld = kept;
    while (!s.dataEnded && s.bytesHeld < CodeBufferBytes) {
        uint16_t value = 0;
        if (s.blockLeft == 0) {
            // A size of 0 is the terminator; a failed read ends the data the
            // same way, keeping the bytes taken before it.
            if (!takeByte(value) || value == 0) {
                s.dataEnded = true;
                break;
            }
            s.blockLeft = value;
        }
        uint16_t wanted = std::min<uint16_t>(static_cast<uint16_t>(CodeBufferBytes - s.bytesHeld), s.blockLeft);
        uint16_t taken = takeBufferedBytes(CodeBuffer + s.bytesHeld, wanted);
        if (taken == 0) {
            // The reader's buffer is used up: one byte through the refill.
            if (!takeByte(value)) {
                s.dataEnded = true;
                break;
            }
            CodeBuffer[s.bytesHeld] = static_cast<uint8_t>(value);
            taken = 1;
        }
        s.bytesHeld = static_cast<uint16_t>(s.bytesHeld + taken);
        s.blockLeft = static_cast<uint16_t>(s.blockLeft - taken);
    }
}

// The three bytes at the code's first byte as one little-endian number (the
// fourth byte loaded with them is never reached by a 12-bit code).
inline uint32_t codeWindow(uint16_t bitPosition) {
    const uint8_t* at = CodeBuffer + (bitPosition >> 3);
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// Data past the point where anything can be stored: only the code widths
// are followed (clear codes, table growth) so that the end code is found
// and the input left where a full expansion would leave it.
bool readThroughImageData(LzwState& s, bool afterClear) {
    for (;;) {
        if (s.bitPosition >= RefillBit) {
            refillCodeBuffer(s);
        }
        if (s.bitPosition + s.codeSize > s.bytesHeld * 8) {
            return false;
        }
        uint16_t code = static_cast<uint16_t>((codeWindow(s.bitPosition) >> (s.bitPosition & 7)) & s.codeMask);
        s.bitPosition = static_cast<uint16_t>(s.bitPosition + s.codeSize);
        if (code == s.endCode) {
            return true;
        }
        if (code == s.clearCode) {
            resetCodeTable(s);
            afterClear = true;
            continue;
        }
        if (!afterClear && s.nextCode < LzwTableEntries) {
            ++s.nextCode;
        }
        if (s.nextCode >= s.codeLimit && s.codeSize < LzwMaxCodeBits) {
            ++s.codeSize;
            s.codeLimit = static_cast<uint16_t>(2 * s.codeLimit);
            s.codeMask = static_cast<uint16_t>(s.codeLimit - 1);
        }
        afterClear = false;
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
    s.blockLeft = 0;
    s.bytesHeld = 0;
    s.dataEnded = false;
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
    // The data should start with a clear code; if they don't, the first code
    // is taken as the code after a clear code would be.
    bool afterClear = true;
    uint32_t pixelsLeft = storablePixels;
    if (pixelsLeft == 0) {
        return readThroughImageData(s, afterClear);
    }

    const uint32_t clearCode = s.clearCode;
    const uint32_t firstFreeCode = s.firstFreeCode;
    // The literals' strings, translated once for the image. Literals wider
    // than a byte (minimum code size 9-11) keep their low 8 bits.
    for (uint32_t code = 0; code < clearCode; ++code) {
        uint8_t character = static_cast<uint8_t>(code);
        StringBlocks[code] = ColourIndexMap[character];
        StringLength[code] = 1;
        FirstPixelTable[code] = ColourIndexMap[character];
    }

    // The hot fields live in locals (the pixel stores are byte stores, which
    // could alias anything), and go back to s at every exit.
    const RunWriter writer = currentRunWriter;
    uint32_t bitPosition = s.bitPosition;
    uint32_t bitsHeld = 0;
    uint32_t codeSize = s.codeSize;
    uint32_t codeMask = s.codeMask;
    uint32_t nextCode = s.nextCode;
    uint32_t previousCode = 0;
    uint8_t firstChar = 0;
    // the previous string's length and first pixel, for the entry that
    // follows it
    uint32_t previousLength = 1;
    uint8_t previousFirstPixel = 0;
    // pixels waiting at the bottom of PixelStack for the writer
    uint32_t waiting = 0;
    enum : uint8_t {
        // every string in the table was made in this image: copy it
        CopyStrings,
        // the next code is taken as a literal
        AfterClear,
        // a literal after a clear code named a table code, so the table may
        // hold strings never made in this image: until the next clear code
        // every string is walked prefix by prefix, as it stands
        WalkStrings,
    } mode = AfterClear;

    auto save = [&] {
        s.bitPosition = static_cast<uint16_t>(bitPosition);
        s.codeSize = static_cast<uint8_t>(codeSize);
        s.codeMask = static_cast<uint16_t>(codeMask);
        s.codeLimit = static_cast<uint16_t>(codeMask + 1);
        s.nextCode = static_cast<uint16_t>(nextCode);
        s.previousCode = static_cast<uint16_t>(previousCode);
        s.firstChar = firstChar;
    };
    // Hands the waiting pixels to the writer; true once nothing more of the
    // image can be stored.
    auto flush = [&] {
        if (waiting == 0) {
            return false;
        }
        writer(PixelStack, static_cast<uint16_t>(waiting));
        bool full = waiting >= pixelsLeft;
        pixelsLeft -= full ? pixelsLeft : waiting;
        waiting = 0;
        return full;
    };
    auto growWhenFull = [&] {
        if (nextCode > codeMask && codeSize < LzwMaxCodeBits) {
            ++codeSize;
            codeMask = 2 * codeMask + 1;
        }
    };
    auto readThrough = [&] {
        save();
        return readThroughImageData(s, mode == AfterClear);
    };

    for (;;) {
        if (bitPosition >= RefillBit) {
            // What is decoded goes to the writer before the poll, so the
            // screen is as far as the data whenever the user is served.
            if (flush()) {
                return readThrough();
            }
            s.bitPosition = static_cast<uint16_t>(bitPosition);
            refillCodeBuffer(s);
            bitPosition = s.bitPosition;
            bitsHeld = s.bytesHeld * 8u;
        }
        // Only once the data have ended can a code reach past the bytes held.
        if (bitPosition + codeSize > bitsHeld) {
            flush();
            save();
            return false;
        }
        uint32_t code = (codeWindow(static_cast<uint16_t>(bitPosition)) >> (bitPosition & 7)) & codeMask;
        bitPosition += codeSize;

        if (code - clearCode < 2) {
            if (code != clearCode) {
                flush();
                save();
                return true;
            }
            // A clear code right after a clear code (or at the start) just
            // resets again, and an end code there ends an image without pixels.
            codeSize = s.minCodeSize + 1u;
            codeMask = 2 * clearCode - 1;
            nextCode = firstFreeCode;
            mode = AfterClear;
            continue;
        }

        if (mode == CopyStrings) {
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
                return readThrough();
            }
            copyString(PixelStack + waiting, static_cast<uint16_t>(code), static_cast<uint16_t>(length));
            waiting += length;
            continue;
        }

        if (mode == AfterClear) {
            // Taken as a literal whatever its value; no table entry follows it.
            previousCode = code;
            firstChar = static_cast<uint8_t>(code);
            mode = code >= firstFreeCode ? WalkStrings : CopyStrings;
            previousLength = 1;
            previousFirstPixel = ColourIndexMap[firstChar];
            if (waiting == PixelStackBytes && flush()) {
                return readThrough();
            }
            PixelStack[waiting++] = ColourIndexMap[firstChar];
            // With a minimum code size of 1 the first table code (4) is
            // already past the 2-bit codes: the code after this one may name
            // it, so the width grows now, as GIF encoders and decoders have it.
            growWhenFull();
            continue;
        }

        // Strings walked from their last character to their first, each
        // handed to the writer on its own.
        if (flush()) {
            return readThrough();
        }
        uint8_t* const stackTop = PixelStack + PixelStackBytes;
        uint8_t* top = stackTop;
        uint32_t incoming = code;
        if (code >= nextCode) {
            incoming = nextCode;
            *--top = ColourIndexMap[firstChar];
            code = previousCode;
        }
        // Corrupt data can chain through entries never defined in this
        // image, longer than the stack or round in a loop: the stack's
        // 4,096 values bound the walk.
        while (code >= firstFreeCode) {
            if (top == PixelStack) {
                save();
                return false;
            }
            *--top = ColourIndexMap[SuffixTable[code]];
            code = PrefixTable[code];
        }
        if (top == PixelStack) {
            save();
            return false;
        }
        firstChar = static_cast<uint8_t>(code);
        *--top = ColourIndexMap[firstChar];
        if (nextCode < LzwTableEntries) {
            SuffixTable[nextCode] = firstChar;
            PrefixTable[nextCode] = static_cast<uint16_t>(previousCode);
            ++nextCode;
            growWhenFull();
        }
        previousCode = incoming;
        uint32_t count = static_cast<uint32_t>(stackTop - top);
        writer(top, static_cast<uint16_t>(count));
        if (count >= pixelsLeft) {
            save();
            return readThroughImageData(s, false);
        }
        pixelsLeft -= count;
    }
}
