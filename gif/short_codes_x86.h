// The LZW steady loop's codes with strings of 1-8 pixels, in x86-64
// assembly with BMI2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gif/lzw.h"
#include "gif/short_codes.h"
#include "gif/string_info.h"

#if defined(__x86_64__)
constexpr bool Bmi2LoopBuilt = true;
#else
constexpr bool Bmi2LoopBuilt = false;
#endif

#if defined(__x86_64__)
// One code of the assembly loop below, its registers named: the previous
// string's (previousInfo, previousCode: its info word and code, both free
// once the next entry is made) and the current string's (info, code: the
// code already taken from the window). The code's entry is read; a code not
// taken (a control code, one beyond the table, a string longer than a block)
// goes to label other. The next entry is the previous string one pixel
// longer, in its last block (a full one goes to label full, back at store).
// The string is one block, stored at out. Codes passing the widest go to
// label past, back at check. It ends with the flags of the test against the
// stop.
// clang-format off
#define LZW_SHORT_CODE(previousInfo, previousCode, info, code, other, full, store, past, check) \
    "andl %[mask], %k[" code "]\n\t"                                              \
    "movl %c[infos](%[t],%q[" code "],4), %k[" info "]\n\t"                       \
    "movl %k[" info "], %k[length]\n\t"                                           \
    "shrl $20, %k[length]\n\t"                                                    \
    "jz " other "f\n\t"                                                           \
    "cmpl $8, %k[length]\n\t"                                                     \
    "ja " other "f\n\t"                                                           \
    "leal 0x100000(%q[" previousInfo "]), %k[end]\n\t"                            \
    "shrl $17, %k[" previousInfo "]\n\t"                                          \
    "andl $0x38, %k[" previousInfo "]\n\t"                                        \
    "jz " full "f\n\t"                                                            \
    "movl %k[end], %c[infos](%[t],%q[next],4)\n\t"                                \
    "movzbl %b[" info "], %k[" previousCode "]\n\t"                               \
    "shlxq %q[" previousInfo "], %q[" previousCode "], %q[" previousCode "]\n\t"  \
    "orq %[previousBlock], %q[" previousCode "]\n\t"                              \
    store ":\n\t"                                                                 \
    "movq %q[" previousCode "], %c[blocks](%[t],%q[next],8)\n\t"                  \
    "movq %c[blocks](%[t],%q[" code "],8), %[previousBlock]\n\t"                  \
    "movq %[previousBlock], (%[out])\n\t"                                         \
    "addq %q[length], %[out]\n\t"                                                 \
    "addl %k[size], %k[bit]\n\t"                                                  \
    "incl %k[next]\n\t"                                                           \
    "cmpl %[mask], %k[next]\n\t"                                                  \
    "ja " past "f\n\t"                                                            \
    check ":\n\t"                                                                 \
    "cmpl %[stop], %k[bit]\n\t"

// The rare ways of LZW_SHORT_CODE, out of the loop: a previous block that
// is full, whose pixel starts a block of its own after it; a full table,
// which stays full, or else codes one bit wider (label wider).
#define LZW_SHORT_CODE_RARE(previousCode, info, full, store, past, check, wider) \
    full ":\n\t"                                                   \
    "andl $0xFFF000FF, %k[end]\n\t"                                \
    "shll $8, %k[" previousCode "]\n\t"                            \
    "orl %k[" previousCode "], %k[end]\n\t"                        \
    "movl %k[end], %c[infos](%[t],%q[next],4)\n\t"                 \
    "movzbl %b[" info "], %k[" previousCode "]\n\t"                \
    "jmp " store "b\n\t"                                           \
    past ":\n\t"                                                   \
    "cmpl $4096, %k[next]\n\t"                                     \
    "jbe " wider "f\n\t"                                           \
    "movl $4096, %k[next]\n\t"                                     \
    "jmp " check "b\n\t"

// One code of a whole round of the loop below: a round of four codes that
// neither reaches the stop nor makes the entry past the widest code, so that
// it needs no test of either. The steps of LZW_SHORT_CODE, less those tests
// and the counts they keep, in two parts. LZW_ROUND_TAKE takes the code by
// one bzhi (the mask is the width as low bits) and reads its entry; its
// length test is on the word itself: length - 1 (in length, 0-7 for a string
// taken) is the word less one length, and a length of 0 wraps past 7.
// LZW_ROUND_CODE is the rest, with the round's new entries and pixel stack
// places reached as displacements j, which move on once a round: from next
// (the info words), from bit, which holds the address of the round's first
// new block (the bit is kept in end), and from out, which moves on by
// length - 1 a code and by 4 at the round's end. The new block is stored
// as it is made: the previous string's block, then the new pixel over its
// byte (length mod 8) (a store more, but three instructions fewer than
// shifting the pixel in); its info word is made in the previous code's
// register, free by then but for a full previous block, which the test
// sends out of the loop first. shift is the window's step to the next code
// (none after the fourth).
#define LZW_ROUND_TAKE(info, code, other)                       \
    "bzhiq %q[size], %q[window], %q[" code "]\n\t"              \
    "movl %c[infos](%[t],%q[" code "],4), %k[" info "]\n\t"      \
    "leal -0x100000(%q[" info "]), %k[length]\n\t"               \
    "cmpl $0x7FFFFF, %k[length]\n\t"                             \
    "ja " other "f\n\t"

#define LZW_ROUND_CODE(j, shift, previousInfo, previousCode, info, code, full, store) \
    shift                                                                             \
    "shrl $20, %k[length]\n\t"                                                        \
    "testl $0x700000, %k[" previousInfo "]\n\t"                                       \
    "jz " full "f\n\t"                                                                \
    "leal 0x100000(%q[" previousInfo "]), %k[" previousCode "]\n\t"                   \
    "movl %k[" previousCode "], %c[infos]+4*" j "(%[t],%q[next],4)\n\t"               \
    "shrl $20, %k[" previousInfo "]\n\t"                                              \
    "andl $7, %k[" previousInfo "]\n\t"                                               \
    "movq %[previousBlock], 8*" j "(%q[bit])\n\t"                                      \
    "movb %b[" info "], 8*" j "(%q[bit],%q[" previousInfo "])\n\t"                     \
    store ":\n\t"                                                                     \
    "movq %c[blocks](%[t],%q[" code "],8), %[previousBlock]\n\t"                      \
    "movq %[previousBlock], " j "(%[out])\n\t"                                        \
    "addq %q[length], %[out]\n\t"

// The full previous block of LZW_ROUND_CODE, out of the loop.
#define LZW_ROUND_CODE_FULL(j, previousInfo, previousCode, info, full, store) \
    full ":\n\t"                                                              \
    "addl $0x100000, %k[" previousInfo "]\n\t"                                \
    "andl $0xFFF000FF, %k[" previousInfo "]\n\t"                              \
    "shll $8, %k[" previousCode "]\n\t"                                       \
    "orl %k[" previousCode "], %k[" previousInfo "]\n\t"                      \
    "movl %k[" previousInfo "], %c[infos]+4*" j "(%[t],%q[next],4)\n\t"       \
    "movzbl %b[" info "], %k[" previousCode "]\n\t"                           \
    "movq %q[" previousCode "], 8*" j "(%q[bit])\n\t"                          \
    "jmp " store "b\n\t"

// clang-format on

// Codes while their strings are 1-8 pixels long, with the C++ loop's every
// step in the same order (see runCodes in gif/expansion_loops.cpp): the code
// fetched from the buffer, its entry read, the next entry written as the
// previous string one pixel longer, the string's one block stored at out. A
// full table keeps its spare entry as the C++ loop does. Four codes a round:
// the later three are taken from the eight bytes fetched for the first (57
// bits or more, four codes of 12), and the registers of the previous and the
// current string change roles from one code to the next, so that no value is
// copied from one to the other. BMI2's shifts leave the count in any
// register, which keeps every value in one.
//
// Two loops of such rounds. While a whole round ends before the stop, and
// before the end of the code that makes the widest code's entry, its four
// codes can reach neither, so the first loop tests the round once instead of
// each code twice (about 21 instructions a code against 29, and fewer of
// them arithmetic). The rounds from the last such on, and every round of a
// full table, go through the second loop, which tests each code for the stop
// and for the widest entry. The first code is taken before either, so that
// after a long string a long string leaves at once.
//
// The operands: every register operand used as a 64-bit index (%q) is either
// written by a 32-bit instruction inside the loop before that use (which
// clears its upper half) or, for next, given as a 64-bit value zero-extended
// here, so no upper half the compiler left is ever part of an address.
//
// Why every load and store stays inside LzwTables (AddressSanitizer cannot
// see them, so this is the argument, and the reference check of the tests and
// of the LZW fuzzer runs this loop wherever the machine has BMI2):
// - Code buffer loads, eight bytes each. The loop is entered, and goes round
//   again, only with bit below stopBit, and stopBit is at most RefillBit
//   (8,168, byte 1,021). The round's own load is at byte bit / 8 <= 1,020, its
//   last byte 1,027; the next round's load is four codes on, at most
//   (8,167 + 4 x 12) / 8 = 1,026, its last byte 1,033 (in the first loop,
//   where the next round starts before the stop, at most 1,020). The buffer
//   has 1,024 bytes and 16 beyond: 1,040.
// - Table loads: infos[code] and blocks[code] with code masked by mask (or
//   cut to size bits by bzhi, the same), at most 4,095; both tables have
//   4,097 entries.
// - Table stores: infos[next] and blocks[next] with next at most 4,096 (next
//   passing mask goes to label past, which holds it at 4,096 or leaves for
//   the wider codes), the spare entry at the end of each table. In the first
//   loop next + 3, its round's last entry, is below mask: the round ends
//   before the end of the code that makes the entry mask, mask + 1 -
//   nextCode codes on. Its block stores are at the address of blocks[next]
//   in bit plus 8 j, and its pixel stores a byte of
//   those blocks, (length mod 8) bytes on.
// - Pixel stack stores, eight bytes at out. Every code taken here is a
//   string of 1-8 pixels, out moving on by its length. The C++ loop hands a
//   run to the writer at every stop where PixelStackBytes or more wait (the
//   expansion's service, or pollWithinRun refusing) and after a long string
//   that reaches them, so out enters below pixelStack + PixelStackBytes; up
//   to the next stop come at most MostCodesBetweenStops codes of at most 8
//   pixels, so the last store ends below pixelStack + PixelStackBytes +
//   PixelStackSlack + 8, within the stack's size.
[[gnu::always_inline]] inline ShortRunEnd
runShortCodes(LzwTables& t, uint32_t& bitPosition, uint32_t stopBit, uint32_t codeSize,
              uint32_t codeMask, uint32_t& nextCode, uint32_t& previousCode, uint32_t& previousInfo,
              uint64_t& previousBlock, uint8_t*& out, uint32_t& code, uint32_t& info) {
    static_assert(StringInfo::LengthShift == 20 && StringInfo::BlockFillShift == 17 &&
                      StringInfo::BlockFillBits == 0x38 && StringInfo::PrefixShift == 8 &&
                      StringInfo::WithoutPrefix == 0xFFF000FF && ShortStringPixels == 8 &&
                      StringInfo::OneLonger == 0x100000 && LzwTableEntries == 4096,
                  "the assembly below is written for this layout of the info word and table");
    // a scratch register until the loop ends, then the ShortRunEnd
    uint32_t end;
    uint32_t length;
    // the code buffer's bits from the second code of a round on
    uint64_t window;
    // the next round's bits
    uint64_t ahead;
    // nextCode as the 64-bit index the loop's stores use
    uint64_t next = nextCode;
    // clang-format off
    __asm__ volatile(
        // fetch: the eight bytes at the code's first byte shifted down to it;
        // the next three codes are in the same bytes
        "movl %k[bit], %k[length]\n\t"
        "shrl $3, %k[length]\n\t"
        "movl %k[bit], %k[end]\n\t"
        "andl $7, %k[end]\n\t"
        "shrxq %q[end], %c[buffer](%[t],%q[length]), %q[window]\n\t"
        // the first code, which may leave at once (after a long string the
        // next is often long too)
        LZW_ROUND_TAKE("info", "code", "91")
        // The whole rounds' end: the stop, or the end of the code that makes
        // the widest code's entry, mask + 1 - next codes on, if that comes
        // first. With the table full, where next is mask + 1, the codes grow
        // no wider, and no round is whole.
        "movl %[stop], %k[end]\n\t"
        "movl %[mask], %k[ahead]\n\t"
        "incl %k[ahead]\n\t"
        "subl %k[next], %k[ahead]\n\t"
        "jz 10f\n\t"
        "imull %k[size], %k[ahead]\n\t"
        "addl %k[bit], %k[ahead]\n\t"
        "cmpl %k[end], %k[ahead]\n\t"
        "cmovbl %k[ahead], %k[end]\n\t"
        "movl %k[end], %c[roundsEnd](%[t])\n\t"
        "leal (%q[bit],%q[size],4), %k[ahead]\n\t"
        "cmpl %k[end], %k[ahead]\n\t"
        "movl %k[ahead], %k[end]\n\t"
        "jae 10f\n\t"
        // The first loop: whole rounds, end holding the next round's first
        // bit, and bit the address of the round's first new block.
        "movl %k[end], %k[ahead]\n\t"
        "shrl $3, %k[ahead]\n\t"
        "movl %k[end], %k[bit]\n\t"
        "andl $7, %k[bit]\n\t"
        "shrxq %q[bit], %c[buffer](%[t],%q[ahead]), %q[ahead]\n\t"
        "leaq %c[blocks](%[t],%q[next],8), %q[bit]\n\t"
        "jmp 59f\n\t"
        "50:\n\t"
        "movl %k[end], %k[ahead]\n\t"
        "shrl $3, %k[ahead]\n\t"
        "movl %k[end], %k[length]\n\t"
        "andl $7, %k[length]\n\t"
        "shrxq %q[length], %c[buffer](%[t],%q[ahead]), %q[ahead]\n\t"
        LZW_ROUND_TAKE("info", "code", "61")
        "59:\n\t"
        LZW_ROUND_CODE("0", "shrxq %q[size], %q[window], %q[window]\n\t",
                       "previousInfo", "previousCode", "info", "code", "51", "55")
        LZW_ROUND_TAKE("previousInfo", "previousCode", "62")
        LZW_ROUND_CODE("1", "shrxq %q[size], %q[window], %q[window]\n\t",
                       "info", "code", "previousInfo", "previousCode", "52", "56")
        LZW_ROUND_TAKE("info", "code", "63")
        LZW_ROUND_CODE("2", "shrxq %q[size], %q[window], %q[window]\n\t",
                       "previousInfo", "previousCode", "info", "code", "53", "57")
        LZW_ROUND_TAKE("previousInfo", "previousCode", "64")
        LZW_ROUND_CODE("3", "",
                       "info", "code", "previousInfo", "previousCode", "54", "58")
        "addl $4, %k[next]\n\t"
        "addq $4, %[out]\n\t"
        "addq $32, %q[bit]\n\t"
        "movq %q[ahead], %q[window]\n\t"
        "leal (%q[end],%q[size],4), %k[end]\n\t"
        "cmpl %c[roundsEnd](%[t]), %k[end]\n\t"
        "jb 50b\n\t"
        // the next round is not whole: it goes through the second loop
        "leal (,%q[size],4), %k[length]\n\t"
        "movl %k[end], %k[bit]\n\t"
        "subl %k[length], %k[bit]\n\t"
        "jmp 10f\n\t"
        LZW_ROUND_CODE_FULL("0", "previousInfo", "previousCode", "info", "51", "55")
        LZW_ROUND_CODE_FULL("1", "info", "code", "previousInfo", "52", "56")
        LZW_ROUND_CODE_FULL("2", "previousInfo", "previousCode", "info", "53", "57")
        LZW_ROUND_CODE_FULL("3", "info", "code", "previousInfo", "54", "58")
        // A code not taken in the first loop, at place j of its round: bit
        // back to its first bit, (4 - j) codes before end; next and out on
        // by the j codes taken before it; then as in the second loop.
        "61:\n\t"
        "leal (,%q[size],4), %k[length]\n\t"
        "movl %k[end], %k[bit]\n\t"
        "subl %k[length], %k[bit]\n\t"
        "jmp 91f\n\t"
        "62:\n\t"
        "imull $3, %k[size], %k[length]\n\t"
        "movl %k[end], %k[bit]\n\t"
        "subl %k[length], %k[bit]\n\t"
        "incl %k[next]\n\t"
        "incq %[out]\n\t"
        "jmp 92f\n\t"
        "63:\n\t"
        "leal (%q[size],%q[size]), %k[length]\n\t"
        "movl %k[end], %k[bit]\n\t"
        "subl %k[length], %k[bit]\n\t"
        "addl $2, %k[next]\n\t"
        "addq $2, %[out]\n\t"
        "jmp 91f\n\t"
        "64:\n\t"
        "movl %k[end], %k[bit]\n\t"
        "subl %k[size], %k[bit]\n\t"
        "addl $3, %k[next]\n\t"
        "addq $3, %[out]\n\t"
        "jmp 92f\n\t"
        // the second loop: rounds whose every code is tested
        "10:\n\t"
        // the next round's eight bytes, fetched while this round runs
        "leal (%q[bit],%q[size],4), %k[end]\n\t"
        "movl %k[end], %k[length]\n\t"
        "shrl $3, %k[length]\n\t"
        "andl $7, %k[end]\n\t"
        "shrxq %q[end], %c[buffer](%[t],%q[length]), %q[ahead]\n\t"
        // the four codes of the round, each taken from the window
        "movl %k[window], %k[code]\n\t"
        "shrxq %q[size], %q[window], %q[window]\n\t"
        LZW_SHORT_CODE("previousInfo", "previousCode", "info", "code", "91", "11", "12", "13", "14")
        "jae 93f\n\t"
        "movl %k[window], %k[previousCode]\n\t"
        "shrxq %q[size], %q[window], %q[window]\n\t"
        LZW_SHORT_CODE("info", "code", "previousInfo", "previousCode", "92", "21", "22", "23", "24")
        "jae 94f\n\t"
        "movl %k[window], %k[code]\n\t"
        "shrxq %q[size], %q[window], %q[window]\n\t"
        LZW_SHORT_CODE("previousInfo", "previousCode", "info", "code", "91", "31", "32", "33", "34")
        "jae 93f\n\t"
        "movl %k[window], %k[previousCode]\n\t"
        LZW_SHORT_CODE("info", "code", "previousInfo", "previousCode", "92", "41", "42", "43", "44")
        "movq %q[ahead], %q[window]\n\t"
        "jb 10b\n\t"
        "xorl %k[end], %k[end]\n\t"
        "jmp 99f\n\t"
        LZW_SHORT_CODE_RARE("previousCode", "info", "11", "12", "13", "14", "95")
        LZW_SHORT_CODE_RARE("code", "previousInfo", "21", "22", "23", "24", "96")
        LZW_SHORT_CODE_RARE("previousCode", "info", "31", "32", "33", "34", "95")
        LZW_SHORT_CODE_RARE("code", "previousInfo", "41", "42", "43", "44", "96")
        // the hand-backs, each leaving the previous string in previousInfo and
        // previousCode, and for a code not taken that code in code and info:
        // at the stop after a code into info and code, and after one into
        // previousInfo and previousCode
        "93:\n\t"
        "movl %k[info], %k[previousInfo]\n\t"
        "movl %k[code], %k[previousCode]\n\t"
        "94:\n\t"
        "xorl %k[end], %k[end]\n\t"
        "jmp 99f\n\t"
        // the codes growing wider, likewise
        "95:\n\t"
        "movl %k[info], %k[previousInfo]\n\t"
        "movl %k[code], %k[previousCode]\n\t"
        "96:\n\t"
        "movl $1, %k[end]\n\t"
        "jmp 99f\n\t"
        // a code not taken, fetched into previousInfo and previousCode, or
        // into info and code
        "92:\n\t"
        "xchgl %k[info], %k[previousInfo]\n\t"
        "xchgl %k[code], %k[previousCode]\n\t"
        "91:\n\t"
        "movl $2, %k[end]\n"
        "99:\n"
        : [bit] "+r"(bitPosition), [next] "+r"(next), [previousInfo] "+r"(previousInfo),
          [previousCode] "+r"(previousCode), [previousBlock] "+r"(previousBlock), [out] "+r"(out),
          [end] "=&r"(end), [code] "=&r"(code), [info] "=&r"(info), [length] "=&r"(length),
          [window] "=&r"(window), [ahead] "=&r"(ahead)
        : [t] "r"(&t), [size] "r"(codeSize), [mask] "rm"(codeMask), [stop] "rm"(stopBit),
          [roundsEnd] "i"(offsetof(LzwTables, wholeRoundsEnd)),
          [buffer] "i"(offsetof(LzwTables, codeBuffer)),
          [infos] "i"(offsetof(LzwTables, stringInfo)),
          [blocks] "i"(offsetof(LzwTables, stringBlocks))
        : "cc", "memory");
    // clang-format on
    nextCode = static_cast<uint32_t>(next);
    return static_cast<ShortRunEnd>(end);
}

#undef LZW_SHORT_CODE
#undef LZW_SHORT_CODE_RARE
#undef LZW_ROUND_TAKE
#undef LZW_ROUND_CODE
#undef LZW_ROUND_CODE_FULL
#endif
