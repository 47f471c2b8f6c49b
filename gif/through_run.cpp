// The read-through's steady loop (see gif/through_run.h).
#include "gif/through_run.h"

#include <bit>
#include <cstring>

#include "gif/code_stream.h"

namespace {

// A stop met inside the loop: the same service as the read-through's own
// fetch gives. False once the data have ended before the code at the stop's
// end (the caller then ends); the new position and stop are in lzwState.
[[gnu::noinline, gnu::cold]] bool serveStop(uint32_t bitPosition, uint32_t codeSize) {
    LzwState& s = lzwState;
    s.bitPosition = static_cast<uint16_t>(bitPosition);
    serviceCodeBuffer(s);
    return s.bitPosition + codeSize <= s.bytesHeld * 8u;
}

} // namespace

// Out of line and with its state in locals, so that nothing of it is kept in
// memory between codes: folded into the read-through, the loop kept the next
// entry's code on the stack and moved its registers about (28 instructions a
// code); the stops served inside it, so that it is left only for the rare
// codes and the data's end.
[[gnu::noipa]] ThroughEnd followThroughRun(ThroughRun& run, LzwTables& t) {
    uint16_t* const lengths = t.throughLengths;
    // Full-width locals: each index then needs no move to widen it (four
    // instructions a code fewer).
    uint64_t bitPosition = run.bitPosition;
    uint64_t stopBit = run.stopBit;
    uint64_t codeSize = run.codeSize;
    uint64_t codeMask = run.codeMask;
    uint64_t nextCode = run.nextCode;
    // the length of the entry the next code makes: the previous string's
    // and one (a full table makes none, and after it only a control code
    // comes back to the caller, which needs no previous length)
    uint64_t made = run.previousLength + 1;
    uint64_t decoded = run.decoded;
    ThroughEnd end = ThroughEnd::Code;
    auto codeAtPosition = [&t, &bitPosition, &codeMask] {
        uint32_t window = 0;
        std::memcpy(&window, t.codeBuffer + (bitPosition >> 3), sizeof window);
        if constexpr (std::endian::native == std::endian::big) {
            window = __builtin_bswap32(window);
        }
        return uint64_t{window >> (bitPosition & 7)} & codeMask;
    };
    // Until the table is full, every code makes an entry.
    if (nextCode < LzwTableEntries) {
        for (;;) {
            if (bitPosition >= stopBit) [[unlikely]] {
                // (Written out, not a lambda: one that took the locals by
                // reference kept them in memory through the whole loop.)
                const bool inData =
                    serveStop(static_cast<uint32_t>(bitPosition), static_cast<uint32_t>(codeSize));
                bitPosition = lzwState.bitPosition;
                stopBit = lzwState.stopBit;
                if (!inData) {
                    end = ThroughEnd::DataEnded;
                    break;
                }
            }
            const uint64_t code = codeAtPosition();
            // The entry this code makes, written before the code's own
            // length is read: a code naming it (in well-formed data the one
            // code beyond the strings made) then finds its length in the
            // common path, with no branch on how often such codes come.
            lengths[nextCode] = static_cast<uint16_t>(made);
            const uint64_t length = lengths[code];
            // Entries past nextCode may hold lengths from before a clear
            // code (nothing is zeroed here); the control codes' length is 0.
            if (length == 0 || code > nextCode) [[unlikely]] {
                break;
            }
            bitPosition += codeSize;
            made = length + 1;
            decoded += length;
            if (++nextCode > codeMask) [[unlikely]] {
                // At 12 bits the table is now full: it takes no entry until
                // the next clear code.
                if (codeSize == LzwMaxCodeBits) {
                    break;
                }
                ++codeSize;
                codeMask = 2 * codeMask + 1;
            }
        }
    }
    // A full table: no entry is made and no code lies beyond it, so only
    // the control codes are left to the caller (about a seventh of a photo's
    // codes, between the table's filling and the encoder's clear code).
    if (nextCode == LzwTableEntries && end == ThroughEnd::Code) {
        for (;;) {
            if (bitPosition >= stopBit) [[unlikely]] {
                const bool inData =
                    serveStop(static_cast<uint32_t>(bitPosition), static_cast<uint32_t>(codeSize));
                bitPosition = lzwState.bitPosition;
                stopBit = lzwState.stopBit;
                if (!inData) {
                    end = ThroughEnd::DataEnded;
                    break;
                }
            }
            const uint64_t length = lengths[codeAtPosition()];
            if (length == 0) [[unlikely]] {
                break;
            }
            bitPosition += codeSize;
            decoded += length;
        }
    }
    run.bitPosition = bitPosition;
    run.stopBit = stopBit;
    run.codeSize = codeSize;
    run.codeMask = codeMask;
    run.nextCode = nextCode;
    run.previousLength = made - 1;
    run.decoded = decoded;
    return end;
}
