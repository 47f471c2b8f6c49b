// The GIF variable-length-code LZW decompressor. Codes are packed least
// significant bit first, start one bit wider than the minimum code size and
// grow to 12 bits; decoded strings go to the RunWriter whole (several to a
// call), already translated through the ColourIndexMap.
#include "gif/lzw.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "colour/palette_mapping.h"
#include "gif/decode_poll.h"
#include "gif/input_reader.h"
#include "raster/image_output.h"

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
    pollDuringDecode();
    uint16_t firstUnread = static_cast<uint16_t>(s.bitPosition >> 3);
    uint16_t kept =
        s.bytesHeld > firstUnread ? static_cast<uint16_t>(s.bytesHeld - firstUnread) : 0;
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

// The three bytes at the code's first byte as one little-endian number (the
// fourth byte loaded with them is never reached by a 12-bit code).
inline uint32_t codeWindow(uint16_t bitPosition) {
    const uint8_t* at = CodeBuffer + (bitPosition >> 3);
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The next code of the data kept in s; false once the data have ended
// before it.
inline bool fetchCode(LzwState& s, uint16_t& code) {
    if (s.bitPosition >= RefillBit) {
        refillCodeBuffer(s);
    }
    if (s.bitPosition + s.codeSize > s.bytesHeld * 8) {
        return false;
    }
    code = static_cast<uint16_t>((codeWindow(s.bitPosition) >> (s.bitPosition & 7)) & s.codeMask);
    s.bitPosition = static_cast<uint16_t>(s.bitPosition + s.codeSize);
    return true;
}

// Codes grow one bit wider once the next table code no longer fits them.
inline void growCodeWidth(LzwState& s) {
    if (s.nextCode >= s.codeLimit && s.codeSize < LzwMaxCodeBits) {
        ++s.codeSize;
        s.codeLimit = static_cast<uint16_t>(2 * s.codeLimit);
        s.codeMask = static_cast<uint16_t>(s.codeLimit - 1);
    }
}

// Data past the point where anything can be stored: only the code widths
// are followed (clear codes, table growth) so that the end code is found
// and the input left where a full expansion would leave it.
bool readThroughImageData(LzwState& s, bool afterClear) {
    for (;;) {
        uint16_t code = 0;
        if (!fetchCode(s, code)) {
            return false;
        }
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
        growCodeWidth(s);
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

enum class WalkEnd : uint8_t { ClearCode, EndCode, Failed, NothingStorable };

// After a literal that named a table code (corrupt data) the table may hold
// strings never made in this image: until the next clear code every string
// is walked from its last character to its first, as it stands, and handed
// to the writer on its own. s holds the position and the table state.
[[gnu::noinline]] WalkEnd walkStrings(LzwState& s, uint32_t& pixelsLeft, RunWriter writer) {
    uint8_t* const stackTop = PixelStack + PixelStackBytes;
    for (;;) {
        uint16_t code = 0;
        if (!fetchCode(s, code)) {
            return WalkEnd::Failed;
        }
        if (code == s.endCode) {
            return WalkEnd::EndCode;
        }
        if (code == s.clearCode) {
            return WalkEnd::ClearCode;
        }
        uint8_t* top = stackTop;
        uint16_t incoming = code;
        if (code >= s.nextCode) {
            incoming = s.nextCode;
            *--top = ColourIndexMap[s.firstChar];
            code = s.previousCode;
        }
        // Such chains can be longer than the stack or go round in a loop:
        // the stack's 4,096 values bound the walk.
        while (code >= s.firstFreeCode) {
            if (top == PixelStack) {
                return WalkEnd::Failed;
            }
            *--top = ColourIndexMap[SuffixTable[code]];
            code = PrefixTable[code];
        }
        if (top == PixelStack) {
            return WalkEnd::Failed;
        }
        s.firstChar = static_cast<uint8_t>(code);
        *--top = ColourIndexMap[s.firstChar];
        if (s.nextCode < LzwTableEntries) {
            SuffixTable[s.nextCode] = s.firstChar;
            PrefixTable[s.nextCode] = s.previousCode;
            ++s.nextCode;
            growCodeWidth(s);
        }
        s.previousCode = incoming;
        uint16_t count = static_cast<uint16_t>(stackTop - top);
        writer(top, count);
        if (count >= pixelsLeft) {
            return WalkEnd::NothingStorable;
        }
        pixelsLeft -= count;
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
    uint32_t pixelsLeft = storablePixels;
    if (pixelsLeft == 0) {
        return readThroughImageData(s, true);
    }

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

    // The hot fields live in locals (the pixel stores are byte stores, which
    // could alias anything) and go to s for the refill and at every exit.
    const RunWriter writer = currentRunWriter;
    uint32_t bitPosition = s.bitPosition;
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
        bool full = waiting >= pixelsLeft;
        pixelsLeft -= full ? pixelsLeft : waiting;
        waiting = 0;
        return full;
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
        if (bitPosition >= RefillBit) {
            // What is decoded goes to the writer before the poll, so the
            // screen is as far as the data whenever the user is served.
            if (flush()) {
                return NothingStorable;
            }
            s.bitPosition = static_cast<uint16_t>(bitPosition);
            refillCodeBuffer(s);
            bitPosition = s.bitPosition;
            bitsHeld = s.bytesHeld * 8u;
        }
        // Only once the data have ended can a code reach past the bytes held.
        if (bitPosition + codeSize > bitsHeld) {
            return DataEnded;
        }
        code = (codeWindow(static_cast<uint16_t>(bitPosition)) >> (bitPosition & 7)) & codeMask;
        bitPosition += codeSize;
        return Code;
    };
    // The end of the expansion for a fetch that found no code.
    auto stop = [&](Fetched fetched, bool afterClear) {
        save();
        if (fetched == NothingStorable) {
            return readThroughImageData(s, afterClear);
        }
        flush();
        return false;
    };

    // The data should start with a clear code; if they don't, the first code
    // is taken as the code after a clear code would be.
    for (;;) {
        uint32_t code = 0;
        // After a clear code: a further clear code just clears again, and
        // an end code ends an image without pixels.
        for (;;) {
            Fetched fetched = fetch(code);
            if (fetched != Code) {
                return stop(fetched, true);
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
        uint8_t literal = static_cast<uint8_t>(code);
        previousCode = code;
        previousLength = 1;
        previousFirstPixel = ColourIndexMap[literal];
        if (waiting == PixelStackBytes && flush()) {
            return stop(NothingStorable, false);
        }
        PixelStack[waiting++] = previousFirstPixel;
        // With a minimum code size of 1 the first table code (4) is already
        // past the 2-bit codes: the code after this one may name it, so the
        // width grows now, as GIF encoders and decoders have it.
        growWhenFull();

        if (code >= firstFreeCode) {
            if (flush()) {
                return stop(NothingStorable, false);
            }
            save();
            s.firstChar = literal;
            WalkEnd end = walkStrings(s, pixelsLeft, writer);
            if (end == WalkEnd::EndCode) {
                return true;
            }
            if (end == WalkEnd::Failed) {
                return false;
            }
            if (end == WalkEnd::NothingStorable) {
                return readThroughImageData(s, false);
            }
            bitPosition = s.bitPosition;
            bitsHeld = s.bytesHeld * 8u;
            clearTable();
            continue;
        }

        // Every string in the table was made in this image: copy it.
        for (;;) {
            Fetched fetched = fetch(code);
            if (fetched != Code) {
                return stop(fetched, false);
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
                return stop(NothingStorable, false);
            }
            copyString(PixelStack + waiting, static_cast<uint16_t>(code),
                       static_cast<uint16_t>(length));
            waiting += length;
        }
    }
}
