// The steady loop in C++, with the codes of short strings in a loop of
// their own: the assembly loop where the machine has BMI2, the C++ one of
// gif/short_codes.h everywhere else (see gif/expansion_loops.h).
#include "gif/expansion_loops.h"

#include "gif/code_stream.h"
#include "gif/short_codes.h"
#include "gif/short_codes_x86.h"

namespace {

// A stop that only polls, with nothing to hand on (the image's pixels are
// not handed on before every poll, and fewer than a stack wait), no refill
// due and the code inside the bytes held, served without leaving the run:
// the same poll and the same next stop as the expansion's service gives, at
// a fraction of the cost of the run's end and new start. False for every
// other stop. Once the data have ended, the stop where a code could reach
// past the bytes held is left to the expansion; the polls before it are
// not (an image of under a buffer's data, the most of a small picture's,
// had every poll served by leaving the run). In this file, so that the
// compiler knows which registers it leaves alone.
[[gnu::noinline, gnu::cold]] bool pollWithinRun(uint32_t bitPosition, uint32_t waiting,
                                                uint32_t& stopBit) {
    LzwState& s = lzwState;
    if (s.image.handOnBeforePoll || waiting >= PixelStackBytes || bitPosition < s.pollBit ||
        bitPosition >= RefillBit ||
        (s.dataEnded && bitPosition + WidestCodeBits >= s.bytesHeld * 8u)) {
        return false;
    }
    s.bitPosition = static_cast<uint16_t>(bitPosition);
    s.image.poll();
    s.pollBit = nextPollBit(bitPosition);
    planNextStop(s);
    stopBit = s.stopBit;
    return true;
}

} // namespace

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
        // strings come in stretches, and going into the short-string loop
        // only to be handed the next one back costs more than it saves.
        const bool inShortLoop = StringInfo::lengthOf(previousInfo) <= ShortStringPixels;
        if (inShortLoop) {
            ShortRunEnd shortEnd{};
            if constexpr (InAssembly) {
#if defined(__x86_64__)
                shortEnd =
                    runShortCodes(t, bitPosition, stopBit, codeSize, codeMask, nextCode,
                                  previousCode, previousInfo, previousBlock, out, code, info);
#endif
            } else {
                // (read only after a code handed back, which sets them)
                code = 0;
                info = 0;
                shortEnd = runShortCodesPortable(bitPosition, stopBit, codeSize, codeMask, nextCode,
                                                 previousCode, previousInfo, previousBlock, out,
                                                 code, info);
            }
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
        } else {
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
        if (!inShortLoop) {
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
        const uint8_t pixel = StringInfo::firstPixelOf(info);
        t.stringBlocks[nextCode] = kept | uint64_t{pixel} << shift;
        // The entry is one value over and over when the previous string is
        // and this one starts with that value. Only entries of OneColourFrom
        // pixels or more are ever looked at (kept for every entry, the
        // bookkeeping cost more than the fill saved on a 100 x 100 two-colour
        // picture); a previous string of just two blocks, whose own entry
        // says nothing, is looked at in its blocks.
        if (const uint32_t before = StringInfo::lengthOf(previousInfo);
            before >= OneColourFrom - 1) {
            const bool previousOneColour = before >= OneColourFrom
                                               ? t.oneColour[previousCode] != 0
                                               : isOneColour(t, previousInfo, previousBlock);
            t.oneColour[nextCode] =
                previousOneColour && pixel == StringInfo::firstPixelOf(previousInfo) ? 1 : 0;
        }
        if (++nextCode > codeMask) [[unlikely]] {
            growOrHold(nextCode, codeSize, codeMask);
        }
        previousCode = code;
        previousInfo = info;
        const uint32_t length = StringInfo::lengthOf(info);
        if (length >= OneColourFrom && t.oneColour[code] != 0) {
            fillString(out, length, pixel);
            previousBlock = t.stringBlocks[code];
        } else {
            previousBlock = copyString(t, out, code, info);
        }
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

template RunEnd runCodes<CodeLoop::Portable>(CodeRun& run, LzwTables& t, uint32_t clearCode);
template RunEnd runCodes<CodeLoop::Bmi2>(CodeRun& run, LzwTables& t, uint32_t clearCode);
