// The US keyboard table against the BIOS codes a real PC buffers, and against
// the headless host's own table of the printable characters.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/sdl_key_table.h"
#include "host/typed_text.h"
#include "platform/cp437.h"
#include "platform/emulated_pc.h"
#include "platform/system_services.h"

namespace {

std::string hex(uint16_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", code);
    return text;
}

// Letters: scan codes follow the three letter rows of the QWERTY keyboard.
TEST(UsKeyboard, LettersInEveryShiftState) {
    const struct {
        const char* letters;
        uint8_t firstScan;
    } rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
    int seen = 0;
    for (const auto& row : rows) {
        for (int i = 0; row.letters[i] != '\0'; ++i, ++seen) {
            const char letter = row.letters[i];
            const auto key = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a'));
            const uint16_t scan = static_cast<uint16_t>((row.firstScan + i) << 8);
            const auto lower = static_cast<uint16_t>(scan | static_cast<uint8_t>(letter));
            const auto upper =
                static_cast<uint16_t>(scan | static_cast<uint8_t>(letter - 'a' + 'A'));
            SCOPED_TRACE(std::string("letter ") + letter);
            EXPECT_EQ(hex(biosKeyCode(key, KMOD_NONE)), hex(lower));
            EXPECT_EQ(hex(biosKeyCode(key, KMOD_LSHIFT)), hex(upper));
            EXPECT_EQ(hex(biosKeyCode(key, KMOD_RSHIFT)), hex(upper));
            EXPECT_EQ(hex(biosKeyCode(key, KMOD_CAPS)), hex(upper));
            EXPECT_EQ(hex(biosKeyCode(key, KMOD_CAPS | KMOD_LSHIFT)), hex(lower));
            EXPECT_EQ(hex(biosKeyCode(key, KMOD_LCTRL)),
                      hex(static_cast<uint16_t>(scan | (letter - 'a' + 1))));
            EXPECT_EQ(hex(biosKeyCode(key, KMOD_RALT)), hex(scan));
        }
    }
    EXPECT_EQ(seen, 26);
}

TEST(UsKeyboard, NamedKeys) {
    const struct {
        SDL_Scancode key;
        uint16_t modifiers;
        uint16_t expected;
    } cases[] = {
        {SDL_SCANCODE_RETURN, KMOD_NONE, KeyEnter},
        {SDL_SCANCODE_KP_ENTER, KMOD_NONE, KeyEnter},
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, KeyEscape},
        {SDL_SCANCODE_ESCAPE, KMOD_LSHIFT, KeyEscape},
        {SDL_SCANCODE_SPACE, KMOD_NONE, KeySpace},
        {SDL_SCANCODE_SPACE, KMOD_RSHIFT, KeySpace},
        {SDL_SCANCODE_BACKSPACE, KMOD_NONE, KeyBackspace},
        {SDL_SCANCODE_TAB, KMOD_NONE, KeyTab},
        {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
        {SDL_SCANCODE_1, KMOD_NONE, 0x0231},
        {SDL_SCANCODE_1, KMOD_LSHIFT, 0x0221},
        {SDL_SCANCODE_0, KMOD_NONE, 0x0B30},
        {SDL_SCANCODE_0, KMOD_RSHIFT, 0x0B29},
        {SDL_SCANCODE_MINUS, KMOD_NONE, 0x0C2D},
        {SDL_SCANCODE_MINUS, KMOD_LSHIFT, 0x0C5F},
        {SDL_SCANCODE_MINUS, KMOD_CAPS, 0x0C2D},
        {SDL_SCANCODE_BACKSLASH, KMOD_NONE, 0x2B5C},
        {SDL_SCANCODE_PERIOD, KMOD_NONE, 0x342E},
        {SDL_SCANCODE_HOME, KMOD_NONE, KeyHome},
        {SDL_SCANCODE_UP, KMOD_NONE, KeyUp},
        {SDL_SCANCODE_PAGEUP, KMOD_NONE, KeyPageUp},
        {SDL_SCANCODE_LEFT, KMOD_NONE, KeyLeft},
        {SDL_SCANCODE_RIGHT, KMOD_NONE, KeyRight},
        {SDL_SCANCODE_END, KMOD_NONE, KeyEnd},
        {SDL_SCANCODE_DOWN, KMOD_NONE, KeyDown},
        {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, KeyPageDown},
        // the grey keys ignore Shift and Num Lock
        {SDL_SCANCODE_DOWN, KMOD_LSHIFT, KeyDown},
        {SDL_SCANCODE_PAGEUP, KMOD_NUM, KeyPageUp},
        // the keypad: cursor keys without Num Lock, digits with it, Shift swaps
        {SDL_SCANCODE_KP_8, KMOD_NONE, KeyUp},
        {SDL_SCANCODE_KP_8, KMOD_NUM, 0x4838},
        {SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, KeyUp},
        {SDL_SCANCODE_KP_3, KMOD_LSHIFT, 0x5133},
        {SDL_SCANCODE_KP_5, KMOD_NONE, 0},
        {SDL_SCANCODE_KP_MINUS, KMOD_NONE, 0x4A2D},
        {SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, 0x352F},
        {SDL_SCANCODE_F10, KMOD_LSHIFT, 0x5D00},
        {SDL_SCANCODE_RIGHT, KMOD_LCTRL, 0x7400},
        // keys the BIOS's fn 00h never buffers
        {SDL_SCANCODE_F11, KMOD_NONE, 0},
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 0},
        {SDL_SCANCODE_CAPSLOCK, KMOD_NONE, 0},
        {SDL_SCANCODE_UP, KMOD_LALT, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(biosKeyCode(c.key, c.modifiers)), hex(c.expected))
            << "scancode " << c.key << ", modifiers " << hex(c.modifiers);
    }
}

TEST(UsKeyboard, FunctionKeysF1ToF10) {
    const SDL_Scancode keys[] = {SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4,
                                 SDL_SCANCODE_F5, SDL_SCANCODE_F6, SDL_SCANCODE_F7, SDL_SCANCODE_F8,
                                 SDL_SCANCODE_F9, SDL_SCANCODE_F10};
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE("F" + std::to_string(n + 1));
        EXPECT_EQ(hex(biosKeyCode(keys[n], KMOD_NONE)),
                  hex(static_cast<uint16_t>(KeyF1 + n * 0x100)));
    }
    EXPECT_EQ(biosKeyCode(SDL_SCANCODE_F10, KMOD_NONE), KeyF10);
}

// Every printable character the window can type gives the same word as the
// headless host's `type` command: a script and a person reach the same code.
TEST(UsKeyboard, PrintableCharactersAgreeWithTheHeadlessTable) {
    for (int character = 0x20; character < 0x7F; ++character) {
        const uint16_t expected = characterKeyCode(static_cast<uint8_t>(character));
        int found = 0;
        for (const BiosKeyRow& row : UsKeyboard) {
            // the keypad repeats - + * / and the digits under scan codes of its own
            if (row.key >= SDL_SCANCODE_KP_DIVIDE && row.key <= SDL_SCANCODE_KP_PERIOD)
                continue;
            for (uint16_t code : {row.plain, row.shifted})
                if ((code & 0xFF) == character) {
                    EXPECT_EQ(hex(code), hex(expected)) << "character '" << char(character) << "'";
                    ++found;
                    break;
                }
        }
        EXPECT_GE(found, 1) << "no key types '" << char(character) << "'";
    }
}

// Text from the user's layout: ASCII with the US key's scan code, the rest
// of code page 437 with scan code 0, nothing for what the PC cannot show.
TEST(TypedText, CharactersBecomeTheWordsAPcWouldBuffer) {
    const struct {
        const char* utf8;
        std::vector<uint16_t> expected;
    } cases[] = {
        {"1", {0x0231}},
        {"!", {0x0221}},
        {"a", {0x1E61}},
        {"A", {0x1E41}},
        {" ", {0x3920}},
        {"~", {0x297E}},
        {"12a", {0x0231, 0x0332, 0x1E61}},
        {"\u00e9", {0x0082}}, // e acute, typed on the French 2 key
        {"\u00fc", {0x0081}}, // u umlaut
        {"\u00a3", {0x009C}}, // pound sign
        {"\u00bd", {0x00AB}}, // one half
        {"\u03c0", {0x00E3}}, // pi, in the box-drawing half
        {"\u00a7", {0x0015}}, // section sign, German Shift+3: among the control glyphs
        {"\u00b6", {0x0014}}, // pilcrow, beside it
        {"\u263a", {}},       // a smiley is 01h's glyph, but 01h typed is Ctrl+A
        {"\u20ac", {}},       // the euro sign: CP437 has none
        {"\t\x7f", {}},       // control characters are keys, not text
        {"\u00e9\u20ac5", {0x0082, 0x0635}},
        {"x\xc3", {0x2D78}}, // a sequence cut short ends the text
        {"\x80x", {}},       // a stray continuation byte ends it too
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const char* p = c.utf8; *p != '\0'; ++p)
            shown += hex(static_cast<uint8_t>(*p)) + " ";
        SCOPED_TRACE(shown);
        std::vector<std::string> got;
        for (uint16_t code : typedTextCodes(c.utf8))
            got.push_back(hex(code));
        std::vector<std::string> expected;
        for (uint16_t code : c.expected)
            expected.push_back(hex(code));
        EXPECT_EQ(got, expected);
    }
}

// Every byte of code page 437 from 80h up comes back from its own Unicode
// character, so a layout can type all of them.
TEST(TypedText, EveryHighCharacterOfTheCodePageIsReached) {
    for (size_t byte = 0x80; byte < 0x100; ++byte)
        EXPECT_EQ(hex(typedCharacterCode(Cp437Unicode[byte])), hex(static_cast<uint16_t>(byte)));
}

} // namespace
