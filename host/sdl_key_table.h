// The US keyboard as the PC BIOS reports it through INT 16h fn 00h: physical
// keys (SDL scancodes, so the host's own layout never changes what the
// program receives) become scan code and character words.
#pragma once

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>

#include <cstdint>

// What one physical key gives in each shift state. 0 in a column means the
// BIOS buffers nothing for that combination (fn 00h drops it).
struct BiosKeyRow {
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    // with no modifier, 0000h-FFFFh
    uint16_t plain = 0;
    // with either shift key
    uint16_t shifted = 0;
    // with a Ctrl key
    uint16_t control = 0;
    // with an Alt key
    uint16_t alt = 0;
    // a letter: Caps Lock swaps plain and shifted
    bool letter = false;
    // a keypad key: Num Lock swaps plain and shifted
    bool keypad = false;
};

// Letters: the character in the low byte, Ctrl gives 1-26, Alt gives 0.
constexpr BiosKeyRow letterRow(SDL_Scancode key, uint8_t scan, char lower) {
    const uint16_t high = static_cast<uint16_t>(scan << 8);
    const auto c = static_cast<uint8_t>(lower);
    return {key,
            static_cast<uint16_t>(high | c),
            static_cast<uint16_t>(high | (c - 0x20)),
            static_cast<uint16_t>(high | (c - 0x60)),
            high,
            true,
            false};
}

// Any other key: scan code with its unshifted and shifted characters.
constexpr BiosKeyRow keyRow(SDL_Scancode key, uint8_t scan, uint8_t plain, uint8_t shifted,
                            uint16_t control = 0, uint16_t alt = 0) {
    const uint16_t high = static_cast<uint16_t>(scan << 8);
    return {key,
            static_cast<uint16_t>(high | plain),
            static_cast<uint16_t>(high | shifted),
            control,
            alt,
            false,
            false};
}

// A keypad key: without Num Lock the cursor code (character 0), with it the digit.
constexpr BiosKeyRow keypadRow(SDL_Scancode key, uint8_t scan, uint8_t digit, uint16_t control) {
    const uint16_t high = static_cast<uint16_t>(scan << 8);
    return {key, high, static_cast<uint16_t>(high | digit), control, 0, false, true};
}

// The grey cursor block: the same codes as the keypad without Num Lock,
// whatever the shift keys say.
constexpr BiosKeyRow greyRow(SDL_Scancode key, uint8_t scan, uint16_t control) {
    const uint16_t high = static_cast<uint16_t>(scan << 8);
    return {key, high, high, control, 0, false, false};
}

// Function keys F1-F10: scan 3Bh-44h, shifted 54h-5Dh, Ctrl 5Eh-67h, Alt 68h-71h.
constexpr BiosKeyRow functionRow(SDL_Scancode key, int n) {
    const auto code = [](int scan) { return static_cast<uint16_t>(scan << 8); };
    return {key, code(0x3B + n), code(0x54 + n), code(0x5E + n), code(0x68 + n), false, false};
}

inline constexpr BiosKeyRow UsKeyboard[] = {
    keyRow(SDL_SCANCODE_ESCAPE, 0x01, 0x1B, 0x1B, 0x011B),
    keyRow(SDL_SCANCODE_1, 0x02, '1', '!', 0, 0x7800),
    keyRow(SDL_SCANCODE_2, 0x03, '2', '@', 0x0300, 0x7900),
    keyRow(SDL_SCANCODE_3, 0x04, '3', '#', 0, 0x7A00),
    keyRow(SDL_SCANCODE_4, 0x05, '4', '$', 0, 0x7B00),
    keyRow(SDL_SCANCODE_5, 0x06, '5', '%', 0, 0x7C00),
    keyRow(SDL_SCANCODE_6, 0x07, '6', '^', 0x071E, 0x7D00),
    keyRow(SDL_SCANCODE_7, 0x08, '7', '&', 0, 0x7E00),
    keyRow(SDL_SCANCODE_8, 0x09, '8', '*', 0, 0x7F00),
    keyRow(SDL_SCANCODE_9, 0x0A, '9', '(', 0, 0x8000),
    keyRow(SDL_SCANCODE_0, 0x0B, '0', ')', 0, 0x8100),
    keyRow(SDL_SCANCODE_MINUS, 0x0C, '-', '_', 0x0C1F, 0x8200),
    keyRow(SDL_SCANCODE_EQUALS, 0x0D, '=', '+', 0, 0x8300),
    keyRow(SDL_SCANCODE_BACKSPACE, 0x0E, 0x08, 0x08, 0x0E7F),
    keyRow(SDL_SCANCODE_TAB, 0x0F, 0x09, 0x00),
    letterRow(SDL_SCANCODE_Q, 0x10, 'q'),
    letterRow(SDL_SCANCODE_W, 0x11, 'w'),
    letterRow(SDL_SCANCODE_E, 0x12, 'e'),
    letterRow(SDL_SCANCODE_R, 0x13, 'r'),
    letterRow(SDL_SCANCODE_T, 0x14, 't'),
    letterRow(SDL_SCANCODE_Y, 0x15, 'y'),
    letterRow(SDL_SCANCODE_U, 0x16, 'u'),
    letterRow(SDL_SCANCODE_I, 0x17, 'i'),
    letterRow(SDL_SCANCODE_O, 0x18, 'o'),
    letterRow(SDL_SCANCODE_P, 0x19, 'p'),
    keyRow(SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', '{', 0x1A1B),
    keyRow(SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', '}', 0x1B1D),
    keyRow(SDL_SCANCODE_RETURN, 0x1C, 0x0D, 0x0D, 0x1C0A),
    letterRow(SDL_SCANCODE_A, 0x1E, 'a'),
    letterRow(SDL_SCANCODE_S, 0x1F, 's'),
    letterRow(SDL_SCANCODE_D, 0x20, 'd'),
    letterRow(SDL_SCANCODE_F, 0x21, 'f'),
    letterRow(SDL_SCANCODE_G, 0x22, 'g'),
    letterRow(SDL_SCANCODE_H, 0x23, 'h'),
    letterRow(SDL_SCANCODE_J, 0x24, 'j'),
    letterRow(SDL_SCANCODE_K, 0x25, 'k'),
    letterRow(SDL_SCANCODE_L, 0x26, 'l'),
    keyRow(SDL_SCANCODE_SEMICOLON, 0x27, ';', ':'),
    keyRow(SDL_SCANCODE_APOSTROPHE, 0x28, '\'', '"'),
    keyRow(SDL_SCANCODE_GRAVE, 0x29, '`', '~'),
    keyRow(SDL_SCANCODE_BACKSLASH, 0x2B, '\\', '|', 0x2B1C),
    letterRow(SDL_SCANCODE_Z, 0x2C, 'z'),
    letterRow(SDL_SCANCODE_X, 0x2D, 'x'),
    letterRow(SDL_SCANCODE_C, 0x2E, 'c'),
    letterRow(SDL_SCANCODE_V, 0x2F, 'v'),
    letterRow(SDL_SCANCODE_B, 0x30, 'b'),
    letterRow(SDL_SCANCODE_N, 0x31, 'n'),
    letterRow(SDL_SCANCODE_M, 0x32, 'm'),
    keyRow(SDL_SCANCODE_COMMA, 0x33, ',', '<'),
    keyRow(SDL_SCANCODE_PERIOD, 0x34, '.', '>'),
    keyRow(SDL_SCANCODE_SLASH, 0x35, '/', '?'),
    keyRow(SDL_SCANCODE_SPACE, 0x39, ' ', ' ', 0x3920, 0x3920),
    functionRow(SDL_SCANCODE_F1, 0),
    functionRow(SDL_SCANCODE_F2, 1),
    functionRow(SDL_SCANCODE_F3, 2),
    functionRow(SDL_SCANCODE_F4, 3),
    functionRow(SDL_SCANCODE_F5, 4),
    functionRow(SDL_SCANCODE_F6, 5),
    functionRow(SDL_SCANCODE_F7, 6),
    functionRow(SDL_SCANCODE_F8, 7),
    functionRow(SDL_SCANCODE_F9, 8),
    functionRow(SDL_SCANCODE_F10, 9),
    keypadRow(SDL_SCANCODE_KP_7, 0x47, '7', 0x7700),
    keypadRow(SDL_SCANCODE_KP_8, 0x48, '8', 0),
    keypadRow(SDL_SCANCODE_KP_9, 0x49, '9', 0x8400),
    keyRow(SDL_SCANCODE_KP_MINUS, 0x4A, '-', '-'),
    keypadRow(SDL_SCANCODE_KP_4, 0x4B, '4', 0x7300),
    // the centre key has no cursor meaning: fn 00h gives nothing for it
    {SDL_SCANCODE_KP_5, 0, 0x4C35, 0, 0, false, true},
    keypadRow(SDL_SCANCODE_KP_6, 0x4D, '6', 0x7400),
    keyRow(SDL_SCANCODE_KP_PLUS, 0x4E, '+', '+'),
    keypadRow(SDL_SCANCODE_KP_1, 0x4F, '1', 0x7500),
    keypadRow(SDL_SCANCODE_KP_2, 0x50, '2', 0),
    keypadRow(SDL_SCANCODE_KP_3, 0x51, '3', 0x7600),
    keypadRow(SDL_SCANCODE_KP_0, 0x52, '0', 0),
    keypadRow(SDL_SCANCODE_KP_PERIOD, 0x53, '.', 0),
    // fn 00h folds the enhanced keyboard's extra keys onto the classic codes
    keyRow(SDL_SCANCODE_KP_ENTER, 0x1C, 0x0D, 0x0D, 0x1C0A),
    keyRow(SDL_SCANCODE_KP_DIVIDE, 0x35, '/', '/'),
    keyRow(SDL_SCANCODE_KP_MULTIPLY, 0x37, '*', '*'),
    greyRow(SDL_SCANCODE_HOME, 0x47, 0x7700),
    greyRow(SDL_SCANCODE_UP, 0x48, 0),
    greyRow(SDL_SCANCODE_PAGEUP, 0x49, 0x8400),
    greyRow(SDL_SCANCODE_LEFT, 0x4B, 0x7300),
    greyRow(SDL_SCANCODE_RIGHT, 0x4D, 0x7400),
    greyRow(SDL_SCANCODE_END, 0x4F, 0x7500),
    greyRow(SDL_SCANCODE_DOWN, 0x50, 0),
    greyRow(SDL_SCANCODE_PAGEDOWN, 0x51, 0x7600),
    greyRow(SDL_SCANCODE_INSERT, 0x52, 0),
    greyRow(SDL_SCANCODE_DELETE, 0x53, 0),
};

// The word the BIOS would buffer for this key with these modifiers (SDL_Keymod
// bits), or 0 when it buffers nothing. Alt wins over Ctrl, Ctrl over Shift,
// as in the BIOS's own order of tests.
constexpr uint16_t biosKeyCode(SDL_Scancode key, uint16_t modifiers) {
    for (const BiosKeyRow& row : UsKeyboard) {
        if (row.key != key)
            continue;
        if ((modifiers & KMOD_ALT) != 0)
            return row.alt;
        if ((modifiers & KMOD_CTRL) != 0)
            return row.control;
        bool shifted = (modifiers & KMOD_SHIFT) != 0;
        if ((row.letter && (modifiers & KMOD_CAPS) != 0) ||
            (row.keypad && (modifiers & KMOD_NUM) != 0))
            shifted = !shifted;
        return shifted ? row.shifted : row.plain;
    }
    return 0;
}
