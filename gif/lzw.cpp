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
#include "gif/short_codes_x86.h"
#include "gif/string_info.h"
#include "processor/features.h"
#include "raster/image_output.h"

LzwTables lzwTables;
LzwState lzwState;
uint32_t storablePixels = UINT32_MAX;
uint32_t imagePixels = UINT32_MAX;
bool handOnBeforePoll = true;

namespace {
#if defined(__x86_64__)
constexpr bool Bmi2LoopBuilt = true;
#else
constexpr bool Bmi2LoopBuilt = false;
#endif
} // namespace

bool codeLoopAvailable(CodeLoop loop) {
    return loop == CodeLoop::Portable || (Bmi2LoopBuilt && machineHas(MachineFeature::Bmi2));
}

CodeLoop fastestCodeLoop() {
    return codeLoopAvailable(CodeLoop::Bmi2) ? CodeLoop::Bmi2 : CodeLoop::Portable;
}

CodeLoop codeLoop = fastestCodeLoop();

// A string block's first pixel is its low byte, which is the first byte in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

// Codes wider than this cannot index the 4,096-entry tables.
constexpr uint8_t LargestMinCodeSize = LzwMaxCodeBits - 1;
constexpr uint16_t RefillBit = CodeBufferRefillByte * 8;
constexpr uint16_t EmptyBufferBit = CodeBufferBytes * 8;
// A code starting this many bits or more before the end of the data held
// lies inside them, whatever its width.
constexpr uint16_t WidestCodeBits = LzwMaxCodeBits;

// Entries from this one on hold 0, as every clear code zeroes the entries
// made before it: the next image zeroes only those below, which for a small
// image after a small one is a few hundred, not all 4,096.
uint32_t infoWrittenEnd = LzwTableEntries + 1;

// The literal entries below this code hold the strings of literalsMap's
// colours.
uint32_t literalsMade = 0;
uint8_t literalsMap[sizeof ColourIndexMap] = {};

// What an expansion may have written: the literals and every entry up to
// the one nextCode names at its end (those made before a clear code were
// zeroed by it).
void noteWrittenEntries(const LzwState& s) {
    infoWrittenEnd = std::max<uint32_t>(infoWrittenEnd, s.nextCode + 1u);
}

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
    uint8_t* const buffer = lzwTables.codeBuffer;
    uint16_t firstUnread = static_cast<uint16_t>(s.bitPosition >> 3);
    uint16_t kept =
        s.bytesHeld > firstUnread ? static_cast<uint16_t>(s.bytesHeld - firstUnread) : 0;
    std::memmove(buffer, buffer + firstUnread, kept);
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
        uint16_t taken = takeSomeBytes(buffer + s.bytesHeld, wanted);
        if (taken == 0) {
            s.dataEnded = true;
            break;
        }
        s.bytesHeld = static_cast<uint16_t>(s.bytesHeld + taken);
        s.blockLeft = static_cast<uint16_t>(s.blockLeft - taken);
    }
}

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
// bytes are consumed, the refill when the buffer runs low, either or both.
// Once the data have ended, the stop also comes where a code could reach past
// the bytes held, so that only a fetch that stopped needs to look.
[[gnu::noinline]] void serviceCodeBuffer(LzwState& s) {
    const bool pollDue = s.bitPosition >= s.pollBit;
    if (pollDue) {
        // The poll keeps the screen that started the decode alive; it must
        // leave the reader, these tables and the writer alone.
        pollDuringDecode();
    }
    if (s.bitPosition >= RefillBit) {
        refillCodeBuffer(s);
    }
    if (pollDue) {
        s.pollBit = nextPollBit(s.bitPosition);
    }
    planNextStop(s);
}

// The code at bitPosition: the three bytes at its first byte as one
// little-endian number (the fourth byte loaded with them is never reached by
// a 12-bit code), shifted down to its first bit.
inline uint32_t codeAt(const LzwTables& t, uint32_t bitPosition, uint32_t codeMask) {
    uint32_t window = 0;
    std::memcpy(&window, t.codeBuffer + (bitPosition >> 3), sizeof window);
    return (window >> (bitPosition & 7)) & codeMask;
}

// Every short cut from this code on is 0: only copies of long strings set
// them, so a picture of short strings zeroes none at its clear codes.
uint32_t shortCutsEnd = 0;

// Entries from up to to name no string again, and no copy keeps a short cut
// through them.
inline void forgetEntries(LzwTables& t, uint32_t from, uint32_t to) {
    std::fill(t.stringInfo + from, t.stringInfo + to, 0u);
    if (from < shortCutsEnd) {
        std::fill(t.skipTo + from, t.skipTo + std::min(to, shortCutsEnd), uint16_t{0});
        if (to >= shortCutsEnd) {
            shortCutsEnd = from;
        }
    }
}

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
// table's lengths keep the expansion's rule: 0 names no string.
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
    auto save = [&] {
        s.bitPosition = static_cast<uint16_t>(bitPosition);
        s.codeSize = static_cast<uint8_t>(codeSize);
        s.codeMask = static_cast<uint16_t>(codeMask);
        s.codeLimit = static_cast<uint16_t>(codeMask + 1);
        s.nextCode = static_cast<uint16_t>(std::min<uint32_t>(nextCode, LzwTableEntries));
    };
    for (;;) {
        if (bitPosition >= stopBit) {
            s.bitPosition = static_cast<uint16_t>(bitPosition);
            serviceCodeBuffer(s);
            bitPosition = s.bitPosition;
            stopBit = s.stopBit;
            if (bitPosition + codeSize > s.bytesHeld * 8u) {
                save();
                return s.terminatorRead && decoded >= imagePixels;
            }
        }
        const uint32_t code = codeAt(t, bitPosition, codeMask);
        bitPosition += codeSize;
        uint32_t length = StringInfo::lengthOf(stringInfo[code]);
        if (length == 0 || afterClear) {
            if (code - clearCode < 2) {
                if (code != clearCode) {
                    save();
                    return true;
                }
                // The short cuts too: the next image forgets only the
                // entries up to where this one's table ends.
                forgetEntries(t, firstFreeCode, std::min<uint32_t>(nextCode, LzwTableEntries));
                codeSize = s.minCodeSize + 1u;
                codeMask = 2 * clearCode - 1;
                nextCode = firstFreeCode;
                growCode = codeMask + 1;
                afterClear = true;
                continue;
            }
            if (afterClear) {
                // a literal, whatever its value, and no entry
                afterClear = false;
                previousLength = 1;
                ++decoded;
                if (nextCode >= growCode) {
                    growCode = ++codeSize < LzwMaxCodeBits ? 2 * growCode : LzwTableEntries + 1u;
                    codeMask = 2 * codeMask + 1;
                }
                continue;
            }
            length = previousLength + 1;
        }
        // Only the lengths are followed here.
        stringInfo[nextCode] = (previousLength + 1) << StringInfo::LengthShift;
        if (++nextCode >= growCode) {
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

// Copies a code's string to at, last block first; every store is eight
// bytes, the first one reaching up to 7 bytes past the string's end.
// Gives the string's last block, which the entry after it builds on.
inline uint64_t copyString(LzwTables& t, uint8_t* at, uint32_t code, uint32_t info) {
    static_assert(ShortStringPixels == 8, "a short string is one block");
    const uint32_t length = StringInfo::lengthOf(info);
    const uint64_t last = t.stringBlocks[code];
    if (length <= ShortStringPixels) {
        std::memcpy(at, &last, 8);
        return last;
    }
    uint8_t* block = at + ((length - 1) & ~7u);
    std::memcpy(block, &last, 8);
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
            shortCutsEnd = std::max(shortCutsEnd, node + 1);
        }
        std::memcpy(block, &t.stringBlocks[node], 8);
        std::memcpy(block - 8, &t.stringBlocks[before], 8);
        node = after;
        block -= 2 * ShortStringPixels;
    }
    std::memcpy(block, &t.stringBlocks[node], 8);
    if (block != at) {
        std::memcpy(at, &t.stringBlocks[StringInfo::prefixOf(t.stringInfo[node])], 8);
    }
    return last;
}

// nextCode has passed the widest code of the current width: the codes grow
// one bit wider, or at 12 bits the table is full and takes no entry until the
// next clear code, as the GIF format intends for encoders that go on without
// one. (A full table comes here at every code; the test against the mask
// saves the loop a register for a separate limit.)
inline void growOrHold(uint32_t& nextCode, uint32_t& codeSize, uint32_t& codeMask) {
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

// A stop that only polls, with nothing to hand on (the image's pixels are
// not handed on before every poll, and fewer than a stack wait), no refill
// due and the data not ended, served without leaving the run: the same poll
// and the same next stop as the expansion's service gives, at a fraction of
// the cost of the run's end and new start. False for every other stop.
[[gnu::noinline, gnu::cold]] bool pollWithinRun(uint32_t bitPosition, uint32_t waiting,
                                                uint32_t& stopBit) {
    LzwState& s = lzwState;
    if (handOnBeforePoll || waiting >= PixelStackBytes || s.dataEnded || bitPosition < s.pollBit ||
        bitPosition >= RefillBit) {
        return false;
    }
    s.bitPosition = static_cast<uint16_t>(bitPosition);
    pollDuringDecode();
    s.pollBit = nextPollBit(bitPosition);
    planNextStop(s);
    stopBit = s.stopBit;
    return true;
}

// Codes after the first of a table, each a string made in this image and
// copied to the pixel stack, from the one at bitPosition (which the caller
// has served if it lies at the stop) until the next code starts at a stop
// that is more than a poll, a control code comes or a long string fills the
// stack. Kept apart from the rest of the expansion, with a call only on the
// way of a poll, so that its state stays in registers.
template <CodeLoop Loop>
[[gnu::noipa]] RunEnd runCodes(CodeRun& run, LzwTables& t, uint32_t clearCode) {
    constexpr bool InAssembly = Loop == CodeLoop::Bmi2 && Bmi2LoopBuilt;
    uint32_t bitPosition = run.bitPosition;
    uint32_t stopBit = run.stopBit;
    uint32_t codeSize = run.codeSize;
    uint32_t codeMask = run.codeMask;
    uint32_t nextCode = run.nextCode;
    uint32_t previousCode = run.previousCode;
    uint32_t previousInfo = run.previousInfo;
    // A pointer, not an index into the stack: one register and one add
    // fewer a code, which measured about 8 % on the whole decode.
    uint8_t* out = t.pixelStack + run.waiting;
    uint8_t* const full = t.pixelStack + PixelStackBytes;
    auto waitingAt = [&t](const uint8_t* at) { return static_cast<uint32_t>(at - t.pixelStack); };
    uint64_t previousBlock = run.previousBlock;
    RunEnd end = RunEnd::Stop;
    for (;;) {
        uint32_t code;
        uint32_t info;
        // After a long string the next code is fetched here as well: long
        // strings come in stretches, and going into the assembly loop only
        // to be handed the next one back costs more than it saves.
        const bool inAssembly =
            InAssembly && StringInfo::lengthOf(previousInfo) <= ShortStringPixels;
#if defined(__x86_64__)
        if (inAssembly) {
            const ShortRunEnd shortEnd =
                runShortCodes(t, bitPosition, stopBit, codeSize, codeMask, nextCode, previousCode,
                              previousInfo, previousBlock, out, code, info);
            if (shortEnd == ShortRunEnd::AtStop) {
                if (pollWithinRun(bitPosition, waitingAt(out), stopBit)) {
                    continue;
                }
                break;
            }
            if (shortEnd == ShortRunEnd::Wider) {
                growOrHold(nextCode, codeSize, codeMask);
                if (bitPosition >= stopBit &&
                    !pollWithinRun(bitPosition, waitingAt(out), stopBit)) {
                    break;
                }
                continue;
            }
        } else
#endif
        {
            code = codeAt(t, bitPosition, codeMask);
        }
        bitPosition += codeSize;
        // The next entry is the previous string and one pixel more: its
        // length and first pixel are known before the code is looked at,
        // its last pixel is this string's first, stored below. It is
        // written after this code's entry is read, so that the load never
        // waits on the store: written first, a code naming it (in
        // well-formed data the only code beyond the strings made) would find
        // it in the common path, but every load would be held back behind
        // the store, which measured slower on every picture. Such a code
        // takes the path for codes beyond the table instead. The clear code
        // still finds the entry written (see clearTable).
        const uint32_t made = StringInfo::longer(previousInfo, previousCode);
        if (!inAssembly) {
            info = t.stringInfo[code];
        }
        t.stringInfo[nextCode] = made;
        if (StringInfo::lengthOf(info) == 0) [[unlikely]] {
            if (code - clearCode < 2) {
                run.controlCode = code;
                end = RunEnd::ControlCode;
                break;
            }
            // A code beyond nextCode is decoded as though it were nextCode.
            // With the table full no entry is made and none is named.
            info = made;
            code = nextCode;
        }
        // The previous string's last block takes the pixel, or when it is
        // full the pixel starts a block of its own after it. A full table
        // writes its unread spare entry.
        const uint32_t shift = StringInfo::nextPixelShift(previousInfo);
        const uint64_t kept = shift != 0 ? previousBlock : 0;
        t.stringBlocks[nextCode] = kept | uint64_t{StringInfo::firstPixelOf(info)} << shift;
        if (++nextCode > codeMask) [[unlikely]] {
            growOrHold(nextCode, codeSize, codeMask);
        }
        previousCode = code;
        previousInfo = info;
        const uint32_t length = StringInfo::lengthOf(info);
        previousBlock = copyString(t, out, code, info);
        out += length;
        if (length > ShortStringPixels && out >= full) [[unlikely]] {
            end = RunEnd::StackFull;
            break;
        }
        if (bitPosition >= stopBit && !pollWithinRun(bitPosition, waitingAt(out), stopBit))
            [[unlikely]] {
            break;
        }
    }
    run.bitPosition = bitPosition;
    run.stopBit = stopBit;
    run.codeSize = codeSize;
    run.codeMask = codeMask;
    run.nextCode = nextCode;
    run.previousCode = previousCode;
    run.previousInfo = previousInfo;
    run.waiting = waitingAt(out);
    run.previousBlock = previousBlock;
    return end;
}

bool expandImage() {
    LzwState& s = lzwState;
    LzwTables& t = lzwTables;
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
    // The literals' strings, translated once for the image, or kept from
    // the image before when the map and the literals are the same (a
    // dithered picture's map is always the identity): nothing else writes
    // them. Literals wider than a byte (minimum code size 9-11) keep their
    // low 8 bits: the map is gone through once for every 256 of them, in a
    // loop the compiler vectorises (with the index wrapped it made one
    // literal a step).
    if (clearCode > literalsMade ||
        std::memcmp(literalsMap, ColourIndexMap, sizeof literalsMap) != 0) {
        const uint32_t count = std::min<uint32_t>(clearCode, 256);
        for (uint32_t from = 0; from < clearCode; from += count) {
            uint64_t* const blocks = t.stringBlocks + from;
            uint32_t* const infos = t.stringInfo + from;
            for (uint32_t low = 0; low < count; ++low) {
                const uint8_t pixel = ColourIndexMap[low];
                blocks[low] = pixel;
                infos[low] = StringInfo::literal(pixel);
            }
        }
        std::memcpy(literalsMap, ColourIndexMap, sizeof literalsMap);
    }
    // The control codes and every table code name no string yet; from the
    // clear code on no entry is a literal any more.
    literalsMade = clearCode;
    forgetEntries(t, clearCode, std::max(clearCode, infoWrittenEnd));
    infoWrittenEnd = clearCode;
    const uint32_t storable = storablePixels;
    if (storable == 0) {
        return readThroughImageData(s, {true, 1, 0});
    }

    // The fields the loops share live in one record: runCodes takes them
    // into locals for its run (the pixel stores are byte stores, which could
    // alias anything); they go to s for the refill and at every exit.
    const RunWriter writer = currentRunWriter;
    const bool handOnAtPoll = handOnBeforePoll;
    const bool bmi2 = codeLoop == CodeLoop::Bmi2 && codeLoopAvailable(CodeLoop::Bmi2);
    CodeRun run{s.bitPosition,          s.stopBit, s.codeSize, s.codeMask, s.nextCode, 0,
                StringInfo::literal(0), 0,         0,          0};
    uint32_t& bitPosition = run.bitPosition;
    uint32_t& stopBit = run.stopBit;
    uint32_t& codeSize = run.codeSize;
    uint32_t& codeMask = run.codeMask;
    uint32_t& nextCode = run.nextCode;
    uint32_t& previousCode = run.previousCode;
    uint32_t& previousInfo = run.previousInfo;
    uint64_t& previousBlock = run.previousBlock;
    uint32_t& waiting = run.waiting;
    // pixels handed to the writer so far
    uint64_t handed = 0;

    auto save = [&] {
        s.bitPosition = static_cast<uint16_t>(bitPosition);
        s.codeSize = static_cast<uint8_t>(codeSize);
        s.codeMask = static_cast<uint16_t>(codeMask);
        s.codeLimit = static_cast<uint16_t>(codeMask + 1);
        s.nextCode = static_cast<uint16_t>(std::min<uint32_t>(nextCode, LzwTableEntries));
        s.previousCode = static_cast<uint16_t>(previousCode);
    };
    // Hands the waiting pixels to the writer; true once nothing more of the
    // image can be stored.
    auto flush = [&] {
        if (waiting == 0) {
            return false;
        }
        writer(t.pixelStack, static_cast<uint16_t>(waiting));
        handed += waiting;
        waiting = 0;
        return handed >= storable;
    };
    // Nothing more can be stored: the rest of the data is only read.
    auto readRest = [&](bool afterClear) {
        save();
        return readThroughImageData(
            s, {afterClear, StringInfo::lengthOf(previousInfo), handed + waiting});
    };
    // The data ended before an end code: a whole image if they ended with
    // their terminator after the image's last pixel, as every GIF reader
    // takes them; otherwise a failure, the pixels before it kept.
    auto dataEnded = [&] {
        const bool whole = s.terminatorRead && handed + waiting >= imagePixels;
        flush();
        save();
        return whole;
    };
    // The end code: the image is whole.
    auto endCodeCame = [&] {
        flush();
        save();
        return true;
    };
    // A clear code empties the table and narrows the codes again.
    auto clearTable = [&] {
        // up to and with nextCode, whose entry a code may have written
        // before it turned out to be the clear code
        forgetEntries(t, firstFreeCode, nextCode + 1);
        codeSize = s.minCodeSize + 1u;
        codeMask = 2 * clearCode - 1;
        nextCode = firstFreeCode;
    };
    enum Fetched : uint8_t { Code, DataEnded, NothingStorable };
    // The slow part of a fetch, once the code starts at stopBit or later.
    auto service = [&] {
        // What is decoded goes to the writer before the poll when the screen
        // must be as far as the data whenever the user is served; and at
        // every stop once the stack is full, since short strings do not look.
        if (((handOnAtPoll && bitPosition >= s.pollBit) || waiting >= PixelStackBytes) && flush()) {
            return NothingStorable;
        }
        s.bitPosition = static_cast<uint16_t>(bitPosition);
        serviceCodeBuffer(s);
        bitPosition = s.bitPosition;
        stopBit = s.stopBit;
        // Only once the data have ended can a code reach past the bytes held.
        return bitPosition + codeSize > s.bytesHeld * 8u ? DataEnded : Code;
    };

    // The data should start with a clear code; if they don't, the first code
    // is taken as the code after a clear code would be.
    for (;;) {
        uint32_t code = 0;
        // After a clear code: a further clear code just clears again, and
        // an end code ends an image without pixels.
        for (;;) {
            if (bitPosition >= stopBit) {
                if (const Fetched fetched = service(); fetched != Code) {
                    return fetched == DataEnded ? dataEnded() : readRest(true);
                }
            }
            code = codeAt(t, bitPosition, codeMask);
            bitPosition += codeSize;
            if (code - clearCode >= 2) {
                break;
            }
            if (code != clearCode) {
                return endCodeCame();
            }
            clearTable();
        }
        // Taken as a literal whatever its value; no table entry follows it.
        const uint8_t pixel = ColourIndexMap[static_cast<uint8_t>(code)];
        // Corrupt data may name an entry not made since the clear. Taken as
        // the literal of its low byte, it is that one-pixel string to the
        // entry built on it next (the previous info and block below), so
        // what the table holds is this image's alone, never what an earlier
        // image left there. Its own length stays 0: named again before its
        // entry is made, it is a code beyond the table like any other.
        previousCode = code;
        previousInfo = StringInfo::literal(pixel);
        previousBlock = pixel;
        t.pixelStack[waiting++] = pixel;
        // With a minimum code size of 1 the first table code (4) is already
        // past the 2-bit codes: the code after this one may name it, so the
        // width grows now, as GIF encoders and decoders have it.
        if (nextCode > codeMask) {
            growOrHold(nextCode, codeSize, codeMask);
        }

        // Every string in the table was made in this image: copy it.
        for (;;) {
            if (bitPosition >= stopBit) {
                if (const Fetched fetched = service(); fetched != Code) {
                    return fetched == DataEnded ? dataEnded() : readRest(false);
                }
            }
            const RunEnd end = bmi2 ? runCodes<CodeLoop::Bmi2>(run, t, clearCode)
                                    : runCodes<CodeLoop::Portable>(run, t, clearCode);
            if (end == RunEnd::Stop) {
                continue;
            }
            if (end == RunEnd::StackFull) {
                if (flush()) {
                    return readRest(false);
                }
            } else if (run.controlCode != clearCode) {
                return endCodeCame();
            } else {
                clearTable();
                break;
            }
        }
    }
}

} // namespace

bool expandImageData() {
    const bool expanded = expandImage();
    noteWrittenEntries(lzwState);
    return expanded;
}
