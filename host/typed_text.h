// Text the user's keyboard layout produced, as the BIOS words the program
// reads: the character in code page 437, with the scan code of the US key
// that types it (so the program sees what it would on a PC with that key),
// or scan code 0 for a character no US key types (as Alt with the keypad
// digits gives on a PC).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The BIOS word for one Unicode character, or 0 when code page 437 cannot
// show it or it is no printable character.
uint16_t typedCharacterCode(char32_t character);

// The BIOS words for UTF-8 text, in order; characters without one are left
// out, and so is a broken sequence.
std::vector<uint16_t> typedTextCodes(const std::string& utf8);
