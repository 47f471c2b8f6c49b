// UTF-8 decoded by hand: SDL gives text input as UTF-8, one key's worth or
// a composed sequence at a time.
#include "host/typed_text.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace {

constexpr uint8_t FirstPrintable = 0x20;
constexpr uint8_t LastAscii = 0x7E;
constexpr size_t FirstHigh = 0x80;

} // namespace

uint16_t typedCharacterCode(char32_t character) {
    if (character >= FirstPrintable && character <= LastAscii) {
        const auto ascii = static_cast<uint8_t>(character);
        const uint16_t code = characterKeyCode(ascii);
        return code != 0 ? code : ascii;
    }
    if (character < FirstHigh || character > 0xFFFF)
        return 0;
    for (size_t byte = FirstHigh; byte < Cp437Unicode.size(); ++byte)
        if (Cp437Unicode[byte] == character)
            return static_cast<uint16_t>(byte);
    return 0;
}

std::vector<uint16_t> typedTextCodes(const std::string& utf8) {
    std::vector<uint16_t> codes;
    size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[at]);
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        if (length == 0 || at + length > utf8.size())
            break;
        char32_t character = length == 1 ? lead : lead & (0x7F >> length);
        bool broken = false;
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<uint8_t>(utf8[at + i]);
            broken = broken || (next & 0xC0) != 0x80;
            character = character << 6 | (next & 0x3F);
        }
        if (broken)
            break;
        if (const uint16_t code = typedCharacterCode(character); code != 0)
            codes.push_back(code);
        at += length;
    }
    return codes;
}
