// Code page 437, the PC's character set, as Unicode code points.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The Unicode code point each CP437 byte shows as (the graphic forms for the
// control bytes; 00h as U+2400 so that every byte stays distinct).
extern const std::array<char16_t, 256> Cp437Unicode;

// A CP437 byte as UTF-8, appended to text.
void appendCp437AsUtf8(uint8_t character, std::string& text);
