// The browser's keys as BIOS words: physical positions (KeyboardEvent.code)
// for the special keys, through the same US table the window host uses, and
// the character the user's layout typed (KeyboardEvent.key) for printable keys.
#pragma once

#include <cstdint>
#include <vector>

// Modifier bits the page passes with each key event.
constexpr int WebShift = 0x01;
constexpr int WebControl = 0x02;
constexpr int WebAlt = 0x04;
constexpr int WebAltGraph = 0x08;
constexpr int WebCapsLock = 0x10;
constexpr int WebNumLock = 0x20;
constexpr int WebMeta = 0x40;

// What one key press does.
struct WebKeyPress {
    // shift flags bit of a shift key (RightShiftDown, LeftShiftDown), else 0
    uint8_t shiftBit = 0;
    // BIOS words to queue, in order (none for keys the BIOS ignores)
    std::vector<uint16_t> codes;
    // the program knows the key: the page keeps it from the browser
    bool known = false;
};

// code: KeyboardEvent.code; key: KeyboardEvent.key (UTF-8); modifiers: Web* bits.
WebKeyPress webKeyPress(const char* code, const char* key, int modifiers);

// The shift flags bit of a shift key's code, else 0.
uint8_t webShiftBit(const char* code);
