// UTF-8 read one code point at a time: the font's Unicode table and the text
// a host's keyboard layout types are both UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

// What nextUtf8 gives for a byte that starts no sequence, a sequence cut
// short by the end, or one with a byte that does not continue it.
constexpr char32_t BrokenUtf8 = 0xFFFFFFFF;

// The code point whose sequence starts at bytes[at] (at < size), at moved past
// it; BrokenUtf8, at moved one byte on, when there is none.
char32_t nextUtf8(const uint8_t* bytes, size_t size, size_t& at);
