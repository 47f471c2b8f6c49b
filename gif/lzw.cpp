// The GIF variable-length-code LZW decompressor. Codes are packed least
// significant bit first, start one bit wider than the minimum code size and
// grow to 12 bits; decoded strings go to the image's RunWriter whole (several
// to a call), already translated through the ColourIndexMap.
//
// Where things are
//   gif/lzw.h              the interface: the tables, the state of the
//                          expansion under way, what an image's expansion is
//                          given (ImageExpansion) and what the tables keep
//                          from one image to the next (LzwTableMarks)
//   gif/lzw.cpp            this file: an image's expansion from its first byte
//                          to its end (literals, clear codes, the end, what
//                          goes to the writer when)
//   gif/code_stream.*      the code buffer, its refill, the polls and the
//                          planned stop
//   gif/expansion_loops.*  the steady loop (runCodes) and the string copy
//   gif/short_codes.h      the same loop's short strings in C++, where the
//                          assembly is not built or the machine lacks BMI2
//   gif/short_codes_x86.h  the same loop's short strings in x86-64 assembly
//   gif/read_through.*     the rest of the data once nothing more is stored
//   gif/through_run.*      its steady loop, over a table of lengths alone
//   gif/string_info.h      the info word of a table entry
// tests/support/reference_lzw.cpp is the same decoding in about a hundred
// plain lines, against which the tests and the LZW fuzzer check every loop.
//
// Inputs and state. Each image's inputs come in its ImageExpansion (the
// writer, the poll, how many pixels can be stored and the image has, whether
// pixels go on before each poll, the loop); the decode driver fills it. Every
// value of one expansion lives in lzwState and is set before it is read.
// Only two records outlive an image: lzwTables (whose entries the next image
// never reads before writing them) and lzwTableMarks (how much of the tables
// is written, which only saves clearing). As a picture starts, the decode
// driver has every entry zeroed that the marks say is written, but the
// literals' strings (a copy of the colour map, checked against it at every
// image): see forgetEarlierImages. So no picture depends on the one before.
//
// The table. A code names a string; a string is kept as a chain of 8-pixel
// blocks, so that a copy moves eight pixels a store. Its last block holds
// (length - 1) mod 8 + 1 pixels and lives in stringBlocks[code]; the blocks
// before it are the string of its block prefix, a code whose string is this
// one without its last block. stringInfo[code] packs, low bits first, the
// first pixel (8 bits), the block prefix (12) and the length (12). Worked
// example, minimum code size 2 (literals 0-3, clear 4, end 5, first entry 6):
// say code 13 names the 8 pixels 3 0 0 1 1 2 2 2 and code 20 the 10 pixels
// 3 0 0 1 1 2 2 2 1 2. Then
//   stringBlocks[13] = 0x0202020101000003   bytes 03 00 00 01 01 02 02 02
//   stringBlocks[20] = 0x0000000000000201   bytes 01 02, then six unused
//   stringInfo[20]   = 10 << 20 | 13 << 8 | 3 = 0x00A00D03
// and code 20 is copied by storing its last block 8 bytes on (its pixels 8
// and 9 and six bytes the next string overwrites), then 13's block at the
// start. If the code after 20 starts with pixel 1, the entry made is 20's
// string and a 1: 20's info word plus one length (0x00B00D03: same first
// pixel and prefix) and 20's block with the 1 shifted in at byte 2
// (0x0000000000010201). Had 20 filled its block (length 8 mod 8), the entry
// would start a block of its own: its prefix 20, its block the one pixel.
//
// The short cuts, and what each gained when it came (paired bench runs, or
// instructions counted):
// - Strings in 8-pixel blocks, handed to the writer several at a time: the
//   copy is a few stores, not a pixel-by-pixel walk of prefix chains.
// - The info word: one load gives the length and the first pixel, one shift
//   the length and its test for 0 (which marks the control codes and every
//   code not made yet), and the next entry is that word plus one length
//   (about 6 % fewer instructions on hat).
// - The previous string's last block carried to the entry made after it, not
//   loaded again (about 2 % fewer instructions).
// - The next entry written after the code's own entry is read, so the load
//   never waits on the store; with the pixel stack reached through a pointer,
//   about 9 % over the bench files. A code naming that very entry takes the
//   path for codes beyond the table instead.
// - The steady loop in a function of its own without calls, its state in
//   locals between stops (about 5 %); one planned stop for poll, refill and
//   data end, so a fetch makes one compare.
// - The pixel stack looked at only after a string longer than a block and at
//   a stop, not after every code (about 5 % fewer instructions); the stack's
//   slack takes the short strings between two stops.
// - Long strings copied two blocks a step, the prefix's prefix kept per code
//   (skipTo) by the first copy through it (LOGO16 about 1.2 times faster).
// - A string of 17 pixels or more that is one value over and over (a run
//   of one colour) stored as a fill of that value, not walked block by
//   block: the general loop keeps for each entry it makes after a string of
//   two blocks or more whether the entry is such a string (oneColour), which
//   every entry that long is, as only that loop makes them. LOGO16 about
//   12 % fewer instructions and about as much faster, WIZARD 5 % fewer;
//   the 100 x 100 two-colour animations 4-6 % fewer and a third fewer
//   missed branches in callgrind's model, but no change measured in time;
//   the photos 0.2-0.7 % more. Kept for every entry longer than a block,
//   the bookkeeping cost a two-colour picture more than the fill saved.
// - Only what an earlier image wrote is zeroed at an image's start
//   (infoWrittenEnd), and only short cuts that were set at a clear
//   (shortCutsEnd, about 3 %); the literals kept while the colour map is the
//   same (hippopotamus about 3 %), made in a loop the compiler vectorises
//   (about 2 % of a small picture).
// - A stop that only polls served inside the run (about 6 % on every picture
//   decoded into the buffer), also once the data have ended, short of the
//   stop where a code could reach past them: an image of under a buffer's
//   data left the run and started it again at every poll (0.2-0.6 % fewer
//   instructions on pictures of a few thousand pixels).
// - Short strings in x86-64 assembly with BMI2 (32 instructions a code
//   against the compiler's 43), four codes a round from one fetch (3-6 % on
//   short-string pictures), the next round's bytes fetched during the round
//   (about 2 %). While a round of four codes ends before both the stop and
//   the code that makes the widest code's entry, it is tested once instead
//   of each code twice, the code cut by bzhi, and the new block stored as
//   the previous block with the new pixel's byte over it: about 21
//   instructions a code against 29 (THUMB32 13 % fewer instructions a
//   decode, photos 10-16 %, two-colour pictures 0.3-1 %).
// - Where there is no assembly loop (no BMI2, another processor, the web
//   build), the short strings in a C++ loop of their own
//   (gif/short_codes.h) built as the assembly one: one test of the length
//   takes the control codes, the codes beyond the table and the long strings
//   together, four codes come from one eight-byte fetch and the next round's
//   is fetched as a round starts. About 10 % fewer instructions on the
//   bench's short-string pictures (4 % on a 4000 x 3000 photo, 3 % more on
//   LOGO16's long strings); in the web page about a quarter faster over the
//   same pictures (both builds side by side in one browser). Without the
//   fetch ahead the page was about 3 % slower; the new entry's block made
//   without a branch, about 5 %. Whole rounds tested once, as the
//   assembly's: 2.5-4.6 % fewer instructions on photos natively, 1 % more
//   on two-colour pictures. The position and the next entry moved once a
//   whole round, not at each code: in the page 0-4 % faster, natively 1 %
//   fewer instructions.
// - Past the last storable line the codes are only followed for their widths
//   and lengths (about half the instructions a code of a full expansion),
//   and a clear code there zeroes no entry: a code past nextCode is taken as
//   naming no string (about 4 % fewer instructions on a 4000 x 3000 photo,
//   2.5 % on a 1920 x 1080 one). The lengths there are a table of their own
//   (throughLengths), the new entry's written before the code is read, so
//   that a code naming it needs no branch (such codes, 1-3 % of a photo's,
//   were missed branches), in a loop of its own that serves its stops, with
//   a second one for a full table: 20 instructions a code (13 with the table
//   full) against 28. On a 4000 x 3000 photo the read-through takes about
//   1.8 ns a code against 2.8, its loop within a third of one that follows
//   widths alone over the same codes (the rest is the file's read, the
//   refills and the polls), and the whole decode is about a quarter faster
//   (15 % fewer instructions).
// - The refill copies the sub-blocks' bytes from the input buffer in one
//   library call each and moves the kept bytes as one word, and lies out of
//   line of the stops that only poll, which then save one register, not six
//   (about 2.6 % fewer instructions on a 4000 x 3000 photo, 1.6 % on wizard).
//   The read-through keeps this copy: its codes read in place in the input
//   buffer instead (the same bytes taken at the same codes, a sub-block's
//   0-3 unread bytes moved on over the next size byte, at a stop of their
//   own or at the poll before) took 5-11 % longer a code than with it, on
//   the same build with and without, though the copy and refill are only
//   about 5 % of the read-through's time.
#include "gif/lzw.h"

#include <algorithm>
#include <cstring>

#include "colour/palette_mapping.h"
#include "gif/code_stream.h"
#include "gif/expansion_loops.h"
#include "gif/input_reader.h"
#include "gif/read_through.h"
#include "gif/short_codes_x86.h"
#include "gif/string_info.h"
#include "processor/features.h"

LzwTables lzwTables;
LzwState lzwState;
LzwTableMarks lzwTableMarks;

bool codeLoopAvailable(CodeLoop loop) {
    return loop == CodeLoop::Portable || (Bmi2LoopBuilt && machineHas(MachineFeature::Bmi2));
}

namespace {
bool portableLoopHeld = false;
} // namespace

void holdToPortableLoop(bool hold) {
    portableLoopHeld = hold;
}

CodeLoop fastestCodeLoop() {
    return !portableLoopHeld && codeLoopAvailable(CodeLoop::Bmi2) ? CodeLoop::Bmi2
                                                                  : CodeLoop::Portable;
}

void forgetEarlierImages() {
    LzwTables& t = lzwTables;
    LzwTableMarks& marks = lzwTableMarks;
    const uint32_t literals = std::min(marks.literalsMade, marks.infoWrittenEnd);
    std::fill(t.stringInfo + literals, t.stringInfo + marks.infoWrittenEnd, 0u);
    marks.infoWrittenEnd = literals;
    marks.literalsMade = literals;
    // (A literal's short cut is never set or read: its string is one pixel.)
    if (marks.shortCutsEnd > literals) {
        std::fill(t.skipTo + literals, t.skipTo + marks.shortCutsEnd, uint16_t{0});
        marks.shortCutsEnd = literals;
    }
}

namespace {

// Codes wider than this cannot index the 4,096-entry tables.
constexpr uint8_t LargestMinCodeSize = LzwMaxCodeBits - 1;

// What an expansion may have written: the literals and every entry up to
// the one nextCode names at its end (those made before a clear code were
// zeroed by it, or noted by the read-through, which zeroes nothing).
void noteWrittenEntries(const LzwState& s) {
    lzwTableMarks.infoWrittenEnd =
        std::max<uint32_t>(lzwTableMarks.infoWrittenEnd, s.nextCode + 1u);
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

bool expandImage(const ImageExpansion& image) {
    LzwState& s = lzwState;
    LzwTables& t = lzwTables;
    s.bitPosition = EmptyBufferBit;
    s.pollBit = 0;
    s.stopBit = 0;
    s.blockLeft = 0;
    s.bytesHeld = 0;
    s.dataEnded = false;
    s.terminatorRead = false;
    s.image = image;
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
    LzwTableMarks& marks = lzwTableMarks;
    if (clearCode > marks.literalsMade ||
        std::memcmp(marks.literalsMap, ColourIndexMap, sizeof marks.literalsMap) != 0) {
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
        std::memcpy(marks.literalsMap, ColourIndexMap, sizeof marks.literalsMap);
    }
    // The control codes and every table code name no string yet; from the
    // clear code on no entry is a literal any more.
    marks.literalsMade = clearCode;
    forgetEntries(t, clearCode, std::max(clearCode, marks.infoWrittenEnd));
    marks.infoWrittenEnd = clearCode;
    const uint32_t storable = image.storablePixels;
    if (storable == 0) {
        return readThroughImageData(s, {true, 1, 0});
    }

    // The fields the loops share live in one record: runCodes takes them
    // into locals for its run (the pixel stores are byte stores, which could
    // alias anything); they go to s for the refill and at every exit.
    const RunWriter writer = image.writer;
    const bool handOnAtPoll = image.handOnBeforePoll;
    const bool bmi2 = image.loop == CodeLoop::Bmi2 && codeLoopAvailable(CodeLoop::Bmi2);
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
        const bool whole = s.terminatorRead && handed + waiting >= image.imagePixels;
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

bool expandImageData(const ImageExpansion& image) {
    const bool expanded = expandImage(image);
    noteWrittenEntries(lzwState);
    return expanded;
}
