// The LZW steady loop's codes with strings of 1-8 pixels, in C++: the loop
// of every machine without the BMI2 assembly (gif/short_codes_x86.h), and
// of the web build above all.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "gif/lzw.h"
#include "gif/string_info.h"

// Where the short-string loop handed back: after a code, at the stop or
// where the codes grow one bit wider; or before a code it leaves to the
// general loop (a string longer than a block, a control code or one beyond
// the table), which it has fetched and looked up, not taken.
enum class ShortRunEnd : uint32_t { AtStop, Wider, OtherCode };

// The eight code buffer bytes from bitPosition's byte on, as one
// little-endian number shifted down to its first bit: 57 bits or more, four
// codes of 12.
inline uint64_t codeWindowAt(uint32_t bitPosition) {
    uint64_t window = 0;
    std::memcpy(&window, lzwTables.codeBuffer + (bitPosition >> 3), sizeof window);
    if constexpr (std::endian::native == std::endian::big) {
        window = __builtin_bswap64(window);
    }
    return window >> (bitPosition & 7);
}

// Codes while their strings are 1-8 pixels long, each step of the general
// loop (runCodes in gif/expansion_loops.cpp) in the same order, without what
// only longer strings need: the one test of the length takes the control
// codes, the codes beyond the table and the long strings together, the
// string is its one block, and the stack is not looked at (its slack takes
// the short strings between two stops). Four codes a round come from one
// eight-byte fetch, and the next round's is fetched as the round starts, so
// that no code waits on its own load: a dependent load fewer a code, which
// the web build's engines feel most.
//
// Every load stays in the tables for the reasons the assembly loop gives:
// the round's fetch at most at byte 1,020 (bitPosition below stopBit, at
// most RefillBit), the next round's at most 1,026, eight bytes each, in a
// buffer of 1,040; table indexes masked to 4,095 (loads) or at most 4,096
// (the stores at nextCode); at most MostCodesBetweenStops strings of up to
// 8 pixels stored past a stack holding fewer than PixelStackBytes.
[[gnu::always_inline]] inline ShortRunEnd
runShortCodesPortable(uint32_t& bitPosition, uint32_t stopBit, uint32_t codeSize, uint32_t codeMask,
                      uint32_t& nextCode, uint32_t& previousCode, uint32_t& previousInfo,
                      uint64_t& previousBlock, uint8_t*& out, uint32_t& code, uint32_t& info) {
    // The tables by their own name, not through a reference: in the web
    // build their address is then a constant joined to each field's offset,
    // not one more value the loop keeps and adds (and the loop is no call,
    // which the compiler there made of it until told to inline it).
    LzwTables& t = lzwTables;
    uint32_t bit = bitPosition;
    uint32_t next = nextCode;
    uint32_t lastCode = previousCode;
    uint32_t lastInfo = previousInfo;
    uint64_t lastBlock = previousBlock;
    uint8_t* at = out;
    uint64_t window = codeWindowAt(bit);
    // After a long string the next is often long too: it leaves at once.
    if (const uint32_t c = static_cast<uint32_t>(window) & codeMask, i = t.stringInfo[c];
        i - StringInfo::OneLonger >= ShortStringPixels * StringInfo::OneLonger) {
        code = c;
        info = i;
        return ShortRunEnd::OtherCode;
    }
    // Whole rounds, whose four codes end before both the stop and the code
    // that makes the widest code's entry (mask + 1 - nextCode codes on; none
    // with the table full), take no test of either, as the assembly's.
    const uint32_t roundsEnd = std::min(stopBit, bit + (codeMask + 1 - next) * codeSize);
    ShortRunEnd end = ShortRunEnd::AtStop;
    // One code, k codes into a round (0 for a code alone), whose position
    // and next entry move once a round: false, having handed it back with
    // them moved to it, when it is not taken. A whole round so makes two
    // adds, not eight (in the page 0-4 % faster over the bench's pictures,
    // 1 % fewer instructions natively).
    auto take = [&](uint32_t k) __attribute__((always_inline)) {
        const uint32_t c = static_cast<uint32_t>(window) & codeMask;
        const uint32_t i = t.stringInfo[c];
        // length 1-8, and so no control code, no code beyond the table
        if (i - StringInfo::OneLonger >= ShortStringPixels * StringInfo::OneLonger) [[unlikely]] {
            code = c;
            info = i;
            end = ShortRunEnd::OtherCode;
            bit += k * codeSize;
            next += k;
            return false;
        }
        const uint32_t shift = StringInfo::nextPixelShift(lastInfo);
        uint32_t made = lastInfo + StringInfo::OneLonger;
        uint64_t madeBlock = uint64_t{StringInfo::firstPixelOf(i)} << shift;
        if (shift != 0) [[likely]] {
            madeBlock |= lastBlock;
        } else {
            made = (made & StringInfo::WithoutPrefix) | lastCode << StringInfo::PrefixShift;
        }
        t.stringInfo[next + k] = made;
        t.stringBlocks[next + k] = madeBlock;
        lastBlock = t.stringBlocks[c];
        storeBlock(at, lastBlock);
        at += StringInfo::lengthOf(i);
        window >>= codeSize;
        lastCode = c;
        lastInfo = i;
        return true;
    };
    for (;;) {
        const uint64_t ahead = codeWindowAt(bit + 4 * codeSize);
        if (bit + 4 * codeSize < roundsEnd) {
            if (!take(0) || !take(1) || !take(2) || !take(3)) [[unlikely]] {
                break;
            }
            bit += 4 * codeSize;
            next += 4;
        } else {
            int k = 0;
            for (; k < 4; ++k) {
                if (!take(0)) {
                    break;
                }
                bit += codeSize;
                ++next;
                if (next > codeMask) [[unlikely]] {
                    if (next <= LzwTableEntries) {
                        end = ShortRunEnd::Wider;
                        break;
                    }
                    next = LzwTableEntries;
                }
                if (bit >= stopBit) [[unlikely]] {
                    break;
                }
            }
            if (k < 4) {
                break;
            }
        }
        window = ahead;
    }
    bitPosition = bit;
    nextCode = next;
    previousCode = lastCode;
    previousInfo = lastInfo;
    previousBlock = lastBlock;
    out = at;
    return end;
}
