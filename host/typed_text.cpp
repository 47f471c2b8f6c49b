// SDL gives text input as UTF-8, one key's worth or a composed sequence at a
// time.
#include "host/typed_text.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/utf8.h"

namespace {

constexpr uint8_t FirstPrintable = 0x20;
constexpr uint8_t LastAscii = 0x7E;
constexpr size_t FirstHigh = 0x80;
// The pilcrow and the section sign sit among the control characters' glyphs
// (14h, 15h); a PC keyboard driver that has the keys (the German one's
// Shift+3) types them as those bytes.
constexpr uint8_t Pilcrow = 0x14;
constexpr uint8_t SectionSign = 0x15;

} // namespace

uint16_t typedCharacterCode(char32_t character) {
    if (character >= FirstPrintable && character <= LastAscii) {
        const auto ascii = static_cast<uint8_t>(character);
        const uint16_t code = characterKeyCode(ascii);
        return code != 0 ? code : ascii;
    }
    if (character == Cp437Unicode[Pilcrow] || character == Cp437Unicode[SectionSign])
        return character == Cp437Unicode[Pilcrow] ? Pilcrow : SectionSign;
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
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    while (at < utf8.size()) {
        const char32_t character = nextUtf8(bytes, utf8.size(), at);
        if (character == BrokenUtf8)
            break;
        if (const uint16_t code = typedCharacterCode(character); code != 0)
            codes.push_back(code);
    }
    return codes;
}
