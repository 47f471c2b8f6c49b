// Upper case as DOS makes it of names and typed letters: a to z only, every
// other byte (code page 437's accented letters included) as it stands.
#pragma once

// Any character type: char for names and options, uint8_t for bytes read from
// a file, uint16_t for the character byte of a BIOS key word.
template <typename Character> constexpr Character asciiUpperCase(Character c) {
    return c >= 'a' && c <= 'z' ? static_cast<Character>(c - 'a' + 'A') : c;
}
