// The terminal's input taken apart. A key arrives as one byte (Enter, Tab,
// Backspace, the Ctrl letters), as UTF-8, or as an escape sequence in one of
// the forms terminals have used: CSI with a final byte (ESC [ 1 ; 2 A is
// Shift+Up in xterm, ESC [ 1 5 ~ is F5 in the VT220 form), SS3 (ESC O P is F1),
// the Linux console's ESC [ [ A for F1, and the kitty keyboard protocol's
// ESC [ 9 7 ; 2 : 3 u (the key "a" with Shift, released). The terminal's
// answers come the same way: ESC [ ? 6 2 ; 4 c (device attributes, 4 for
// sixel), ESC _ G ... ESC \ (kitty graphics), ESC [ 6 ; 16 ; 8 t (cell size).
#include "host/terminal_input.h"

#include <algorithm>

#include "host/typed_text.h"
#include "platform/keyboard.h"

namespace {

constexpr char Escape = 0x1B;
constexpr uint16_t KeyInsert = 0x5200;
constexpr uint16_t KeyDelete = 0x5300;
constexpr uint16_t KeyF11 = 0x8500;
constexpr uint16_t KeyF12 = 0x8600;
constexpr uint16_t KeyShiftTab = 0x0F00;
constexpr uint16_t KeyKeypadEnter = 0xE00D;

// Modifier bits of the xterm and kitty forms (the parameter is 1 + these).
constexpr int ModifierShift = 1;
constexpr int ModifierAlt = 2;
constexpr int ModifierControl = 4;
constexpr int ModifierCapsLock = 64;

// kitty's event types in the modifier parameter's second part.
constexpr int EventRelease = 3;

// kitty's codes for keys that have no character.
constexpr int KittyLeftShift = 57441;
constexpr int KittyRightShift = 57447;
constexpr int KittyKeypadFirst = 57399; // KP_0
constexpr int KittyKeypadLast = 57426;  // KP_DELETE

// VT220 ESC [ n ~ numbers.
uint16_t tildeKey(int number) {
    switch (number) {
    case 1:
    case 7:
        return KeyHome;
    case 2:
        return KeyInsert;
    case 3:
        return KeyDelete;
    case 4:
    case 8:
        return KeyEnd;
    case 5:
        return KeyPageUp;
    case 6:
        return KeyPageDown;
    case 11:
        return KeyF1;
    case 12:
        return KeyF2;
    case 13:
        return KeyF3;
    case 14:
        return KeyF4;
    case 15:
        return KeyF5;
    case 17:
        return KeyF6;
    case 18:
        return KeyF7;
    case 19:
        return KeyF8;
    case 20:
        return KeyF9;
    case 21:
        return KeyF10;
    case 23:
        return KeyF11;
    case 24:
        return KeyF12;
    default:
        return 0;
    }
}

// The final byte of CSI or SS3 forms with no number of their own.
uint16_t letterKey(char final) {
    switch (final) {
    case 'A':
        return KeyUp;
    case 'B':
        return KeyDown;
    case 'C':
        return KeyRight;
    case 'D':
        return KeyLeft;
    case 'H':
        return KeyHome;
    case 'F':
        return KeyEnd;
    case 'P':
        return KeyF1;
    case 'Q':
        return KeyF2;
    case 'R':
        return KeyF3;
    case 'S':
        return KeyF4;
    case 'Z':
        return KeyShiftTab;
    case 'M':
        return KeyKeypadEnter;
    default:
        return 0;
    }
}

// The keypad in kitty's codes, as the PC's keypad gives them with Num Lock
// off (the grey keys' codes), Enter and the operators as typed.
uint16_t kittyKeypadKey(int code) {
    constexpr uint16_t Keys[KittyKeypadLast - KittyKeypadFirst + 1] = {
        KeyInsert, KeyEnd,         KeyDown,     KeyPageDown, KeyLeft, 0x4C00,    KeyRight,
        KeyHome,   KeyUp,          KeyPageUp,   KeyDelete,   0xE02F,  0x372A,    0x4A2D,
        0x4E2B,    KeyKeypadEnter, 0,           0,           KeyLeft, KeyRight,  KeyUp,
        KeyDown,   KeyPageUp,      KeyPageDown, KeyHome,     KeyEnd,  KeyInsert, KeyDelete};
    return Keys[code - KittyKeypadFirst];
}

struct Parameters {
    // the numbers between ';', each with its ':' parts; an empty field is 0
    std::vector<std::vector<int>> fields;
    // a leading '?', '>' or '<', or 0
    char prefix = 0;

    int at(size_t field, size_t part = 0, int absent = 0) const {
        if (field >= fields.size() || part >= fields[field].size())
            return absent;
        return fields[field][part];
    }
};

Parameters parseParameters(const std::string& body) {
    Parameters parameters;
    size_t at = 0;
    if (at < body.size() &&
        (body[at] == '?' || body[at] == '>' || body[at] == '<' || body[at] == '=')) {
        parameters.prefix = body[at++];
    }
    parameters.fields.emplace_back(1, 0);
    for (; at < body.size(); ++at) {
        const char c = body[at];
        if (c >= '0' && c <= '9') {
            int& value = parameters.fields.back().back();
            if (value < 1'000'000)
                value = value * 10 + (c - '0');
        } else if (c == ';') {
            parameters.fields.emplace_back(1, 0);
        } else if (c == ':') {
            parameters.fields.back().push_back(0);
        }
    }
    return parameters;
}

struct Parser {
    std::vector<TerminalEvent>& events;

    void key(uint16_t code) {
        if (code != 0)
            events.push_back({TerminalEventKind::Key, code, 0, {}, {}});
    }
    void event(TerminalEventKind kind, uint8_t shiftBit = 0) {
        events.push_back({kind, 0, shiftBit, {}, {}});
    }

    // Shift with a scrolling key, where the shift keys themselves are not
    // reported: the left shift brings the picture's lower lines into view
    // (Shift+Down), the right one takes it back up (Shift+Up).
    bool shiftHold(uint16_t code) {
        const uint8_t bit = code == KeyDown || code == KeyPageDown ? LeftShiftDown
                            : code == KeyUp || code == KeyPageUp   ? RightShiftDown
                                                                   : 0;
        if (bit == 0)
            return false;
        event(TerminalEventKind::ShiftHold, bit);
        return true;
    }

    // A key of a CSI or SS3 form with its modifier parameter (1 + bits, and
    // kitty's event type as its second part).
    void modifiedKey(uint16_t code, const Parameters& parameters, size_t modifierField,
                     bool kittyKeys) {
        const int modifiers = std::max(0, parameters.at(modifierField, 0, 1) - 1);
        if (parameters.at(modifierField, 1, 1) == EventRelease)
            return;
        if ((modifiers & ModifierShift) != 0 && !kittyKeys && shiftHold(code))
            return;
        key(code);
    }

    // ESC [ code : shifted : base ; modifiers : event u
    void kittyKey(const Parameters& parameters) {
        const int code = parameters.at(0);
        const int modifiers = std::max(0, parameters.at(1, 0, 1) - 1);
        const bool release = parameters.at(1, 1, 1) == EventRelease;
        if (code == KittyLeftShift || code == KittyRightShift) {
            const uint8_t bit = code == KittyLeftShift ? LeftShiftDown : RightShiftDown;
            event(release ? TerminalEventKind::ShiftUp : TerminalEventKind::ShiftDown, bit);
            return;
        }
        if (release)
            return;
        if ((modifiers & ModifierControl) != 0) {
            if (code == 'c')
                event(TerminalEventKind::Interrupt);
            else if (code == 'z')
                event(TerminalEventKind::Suspend);
            return;
        }
        switch (code) {
        case 13:
            key(KeyEnter);
            return;
        case 27:
            key(KeyEscape);
            return;
        case 9:
            key((modifiers & ModifierShift) != 0 ? KeyShiftTab : KeyTab);
            return;
        case 8:
        case 127:
            key(KeyBackspace);
            return;
        default:
            break;
        }
        if (code >= KittyKeypadFirst && code <= KittyKeypadLast) {
            key(kittyKeypadKey(code));
            return;
        }
        if ((modifiers & ModifierAlt) != 0 || code < 0x20 || code >= 0xE000)
            return;
        char32_t character = static_cast<char32_t>(code);
        const int shifted = parameters.at(0, 1);
        if ((modifiers & ModifierShift) != 0 && shifted != 0)
            character = static_cast<char32_t>(shifted);
        const bool letter = character >= 'a' && character <= 'z';
        const bool upper =
            ((modifiers & ModifierCapsLock) != 0) != ((modifiers & ModifierShift) != 0);
        if (letter && upper)
            character -= 0x20;
        key(typedCharacterCode(character));
    }

    // A complete ESC [ ... final sequence; body is what lies between.
    void csi(const std::string& body, char final, bool kittyKeys) {
        const Parameters parameters = parseParameters(body);
        if (parameters.prefix == '?') {
            if (final == 'c') {
                TerminalEvent answer{TerminalEventKind::DeviceAttributes, 0, 0, {}, {}};
                for (const auto& field : parameters.fields)
                    answer.values.push_back(field[0]);
                events.push_back(answer);
            } else if (final == 'u') {
                events.push_back({TerminalEventKind::KeyboardFlags, 0, 0, {parameters.at(0)}, {}});
            }
            return;
        }
        if (parameters.prefix != 0)
            return;
        if (final == 't') {
            if (parameters.at(0) == 6)
                events.push_back(
                    {TerminalEventKind::CellSize, 0, 0, {parameters.at(1), parameters.at(2)}, {}});
            return;
        }
        if (final == 'u') {
            kittyKey(parameters);
            return;
        }
        if (final == '~') {
            modifiedKey(tildeKey(parameters.at(0)), parameters, 1, kittyKeys);
            return;
        }
        modifiedKey(letterKey(final), parameters, 1, kittyKeys);
    }

    // One byte that is not part of a sequence.
    void plainByte(uint8_t byte) {
        switch (byte) {
        case 0x03:
            event(TerminalEventKind::Interrupt);
            return;
        case 0x1A:
            event(TerminalEventKind::Suspend);
            return;
        case 0x0D:
        case 0x0A:
            key(KeyEnter);
            return;
        case 0x08:
        case 0x7F:
            key(KeyBackspace);
            return;
        case 0x09:
            key(KeyTab);
            return;
        default:
            break;
        }
        if (byte >= 0x01 && byte <= 0x1A) {
            // Ctrl with a letter: the letter's scan code, the control character
            const uint16_t letter = characterKeyCode(static_cast<uint8_t>('a' + byte - 1));
            key(static_cast<uint16_t>((letter & 0xFF00) | byte));
            return;
        }
        if (byte >= 0x20 && byte < 0x7F)
            key(typedCharacterCode(byte));
    }
};

// How many bytes the UTF-8 sequence led by this byte has; 0 for no lead byte.
size_t utf8Length(uint8_t lead) {
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 0;
}

enum class Scan : uint8_t { Done, Incomplete };

// The end of a string sequence (APC, DCS, OSC) from `from`: the index after its
// ST (ESC \) or BEL, or npos while it has not ended.
size_t stringEnd(const std::string& bytes, size_t from) {
    for (size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] == 0x07)
            return i + 1;
        if (bytes[i] == Escape && i + 1 < bytes.size() && bytes[i + 1] == '\\')
            return i + 2;
    }
    return std::string::npos;
}

// Takes one key or answer off the front of bytes; `used` is how many bytes it
// had. Incomplete when the front is the start of a sequence still arriving.
Scan scanOne(Parser& parser, const std::string& bytes, size_t& used, bool kittyKeys) {
    const auto first = static_cast<uint8_t>(bytes[0]);
    if (first != Escape) {
        const size_t length = utf8Length(first);
        if (length <= 1) {
            used = 1;
            if (length == 1)
                parser.plainByte(first);
            return Scan::Done;
        }
        if (bytes.size() < length)
            return Scan::Incomplete;
        std::vector<uint16_t> codes = typedTextCodes(bytes.substr(0, length));
        for (uint16_t code : codes)
            parser.key(code);
        used = length;
        return Scan::Done;
    }
    if (bytes.size() < 2)
        return Scan::Incomplete;
    const char second = bytes[1];
    if (second == '[') {
        if (bytes.size() < 3)
            return Scan::Incomplete;
        if (bytes[2] == '[') {
            // the Linux console's F1-F5: ESC [ [ A to ESC [ [ E
            if (bytes.size() < 4)
                return Scan::Incomplete;
            if (bytes[3] >= 'A' && bytes[3] <= 'E')
                parser.key(static_cast<uint16_t>(KeyF1 + ((bytes[3] - 'A') << 8)));
            used = 4;
            return Scan::Done;
        }
        for (size_t i = 2; i < bytes.size(); ++i) {
            const auto c = static_cast<uint8_t>(bytes[i]);
            if (c >= 0x40 && c <= 0x7E) {
                parser.csi(bytes.substr(2, i - 2), static_cast<char>(c), kittyKeys);
                used = i + 1;
                return Scan::Done;
            }
            if (c < 0x20 || c > 0x7E) {
                // broken off: drop what came so far, go on from this byte
                used = i;
                return Scan::Done;
            }
        }
        return Scan::Incomplete;
    }
    if (second == 'O') {
        for (size_t i = 2; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if ((c >= '0' && c <= '9') || c == ';')
                continue;
            Parameters parameters = parseParameters(bytes.substr(2, i - 2));
            // ESC O 2 P: some terminals put the modifier alone before the key
            if (parameters.fields.size() == 1 && parameters.at(0) != 0)
                parameters.fields.insert(parameters.fields.begin(), std::vector<int>{1});
            parser.modifiedKey(letterKey(c), parameters, 1, kittyKeys);
            used = i + 1;
            return Scan::Done;
        }
        return Scan::Incomplete;
    }
    if (second == '_' || second == 'P' || second == ']' || second == '^' || second == 'X') {
        const size_t end = stringEnd(bytes, 2);
        if (end == std::string::npos)
            return Scan::Incomplete;
        if (second == '_' && end > 3 && bytes[2] == 'G') {
            const size_t terminator = bytes[end - 1] == 0x07 ? 1 : 2;
            parser.events.push_back({TerminalEventKind::GraphicsReply,
                                     0,
                                     0,
                                     {},
                                     bytes.substr(3, end - terminator - 3)});
        }
        used = end;
        return Scan::Done;
    }
    if (second == Escape) {
        // ESC pressed, then a sequence or ESC again
        parser.key(KeyEscape);
        used = 1;
        return Scan::Done;
    }
    // Alt with a key: the key's scan code and no character, as the BIOS gives it
    const auto character = static_cast<uint8_t>(second);
    if (character >= 'a' && character <= 'z')
        parser.key(static_cast<uint16_t>(characterKeyCode(character) & 0xFF00));
    used = 2;
    return Scan::Done;
}

void scanPending(TerminalInput& input, std::vector<TerminalEvent>& events) {
    Parser parser{events};
    size_t start = 0;
    std::string& bytes = input.pending;
    std::string rest;
    while (start < bytes.size()) {
        rest.assign(bytes, start, std::string::npos);
        size_t used = 0;
        if (scanOne(parser, rest, used, input.kittyKeys) == Scan::Incomplete) {
            if (rest.size() > LongestSequence)
                used = 1; // no terminal sends this: drop its first byte and go on
            else
                break;
        }
        start += used;
    }
    bytes.erase(0, start);
}

} // namespace

void readTerminalBytes(TerminalInput& input, const char* bytes, size_t count,
                       std::vector<TerminalEvent>& events) {
    input.pending.append(bytes, count);
    scanPending(input, events);
}

void flushTerminalInput(TerminalInput& input, std::vector<TerminalEvent>& events) {
    if (input.pending.empty())
        return;
    if (input.pending[0] == Escape) {
        Parser parser{events};
        parser.key(KeyEscape);
        input.pending.erase(0, 1);
        // whatever came after the ESC is read again on its own
        scanPending(input, events);
        if (!input.pending.empty() && input.pending[0] != Escape)
            input.pending.clear();
        else if (!input.pending.empty())
            flushTerminalInput(input, events);
        return;
    }
    input.pending.clear();
}
