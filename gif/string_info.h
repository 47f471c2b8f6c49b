// The info word of a string in the LZW table, as the decompressor's loops
// read and make it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// A code's string info word: first pixel, block prefix and length packed so
// that one load gives the hot loop both the length and the first pixel, and
// the entry made after a string is that string's word with its length one
// more (the new pixel joins the same last block), save when that block is
// full. The length is the top field, so it is one shift away and its test
// for 0 comes with the shift. Lengths stay below 4,096 and prefix codes below
// 4,096 (the spare entry is never a prefix), so no field runs into the next.
namespace StringInfo {
constexpr uint32_t PrefixShift = 8;
constexpr uint32_t PrefixBits = 0xFFF;
constexpr uint32_t LengthShift = 20;
constexpr uint32_t OneLonger = 1u << LengthShift;
constexpr uint32_t WithoutPrefix = ~(PrefixBits << PrefixShift);
// The length mod 8, times 8, taken straight from the length field.
constexpr uint32_t BlockFillShift = LengthShift - 3;
constexpr uint32_t BlockFillBits = 7u << 3;

constexpr uint32_t lengthOf(uint32_t info) {
    return info >> LengthShift;
}
constexpr uint8_t firstPixelOf(uint32_t info) {
    return static_cast<uint8_t>(info);
}
constexpr uint32_t prefixOf(uint32_t info) {
    return info >> PrefixShift & PrefixBits;
}
// Bit offset of the next pixel in the string's last block; 0 when that block
// is full and the next pixel starts a block of its own.
constexpr uint32_t nextPixelShift(uint32_t info) {
    return info >> BlockFillShift & BlockFillBits;
}
// A one-pixel string: a literal; its prefix is never read.
constexpr uint32_t literal(uint8_t pixel) {
    return pixel | OneLonger;
}
// The entry made after a string (info, code): the same string one pixel
// longer. That pixel fills the string's last block, or when it is full,
// starts a block after it, the whole string being the new block's prefix.
constexpr uint32_t longer(uint32_t info, uint32_t code) {
    const uint32_t made = info + OneLonger;
    const uint32_t full = (made & WithoutPrefix) | code << PrefixShift;
    // Where lengths vary either way is about as likely; told so, the
    // compiler arranges the steady loop better (about 5 % faster, measured).
    return __builtin_expect_with_probability(nextPixelShift(info) != 0, 1, 0.5) ? made : full;
}
} // namespace StringInfo

// Stores a string block (up to eight pixels, the first in the low byte) at
// to, its first pixel first in memory on a machine of either byte order.
inline void storeBlock(uint8_t* to, uint64_t block) {
    if constexpr (std::endian::native == std::endian::big) {
        block = __builtin_bswap64(block);
    }
    std::memcpy(to, &block, sizeof block);
}
