// KeyboardEvent.code names the key's place on a US keyboard whatever the
// layout, as SDL's scancodes do, so the window host's table gives the BIOS
// words of the special keys; printable keys type the layout's character.
#include "host/web/web_keys.h"

#include <cstring>
#include <string_view>

#include "host/sdl_key_table.h"
#include "host/typed_text.h"
#include "platform/keyboard.h"

namespace {

struct CodeName {
    std::string_view name;
    SDL_Scancode key;
};

constexpr CodeName CodeNames[] = {
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Digit1", SDL_SCANCODE_1},
    {"Digit2", SDL_SCANCODE_2},
    {"Digit3", SDL_SCANCODE_3},
    {"Digit4", SDL_SCANCODE_4},
    {"Digit5", SDL_SCANCODE_5},
    {"Digit6", SDL_SCANCODE_6},
    {"Digit7", SDL_SCANCODE_7},
    {"Digit8", SDL_SCANCODE_8},
    {"Digit9", SDL_SCANCODE_9},
    {"Digit0", SDL_SCANCODE_0},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"KeyQ", SDL_SCANCODE_Q},
    {"KeyW", SDL_SCANCODE_W},
    {"KeyE", SDL_SCANCODE_E},
    {"KeyR", SDL_SCANCODE_R},
    {"KeyT", SDL_SCANCODE_T},
    {"KeyY", SDL_SCANCODE_Y},
    {"KeyU", SDL_SCANCODE_U},
    {"KeyI", SDL_SCANCODE_I},
    {"KeyO", SDL_SCANCODE_O},
    {"KeyP", SDL_SCANCODE_P},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Enter", SDL_SCANCODE_RETURN},
    {"KeyA", SDL_SCANCODE_A},
    {"KeyS", SDL_SCANCODE_S},
    {"KeyD", SDL_SCANCODE_D},
    {"KeyF", SDL_SCANCODE_F},
    {"KeyG", SDL_SCANCODE_G},
    {"KeyH", SDL_SCANCODE_H},
    {"KeyJ", SDL_SCANCODE_J},
    {"KeyK", SDL_SCANCODE_K},
    {"KeyL", SDL_SCANCODE_L},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"KeyZ", SDL_SCANCODE_Z},
    {"KeyX", SDL_SCANCODE_X},
    {"KeyC", SDL_SCANCODE_C},
    {"KeyV", SDL_SCANCODE_V},
    {"KeyB", SDL_SCANCODE_B},
    {"KeyN", SDL_SCANCODE_N},
    {"KeyM", SDL_SCANCODE_M},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"Space", SDL_SCANCODE_SPACE},
    {"F1", SDL_SCANCODE_F1},
    {"F2", SDL_SCANCODE_F2},
    {"F3", SDL_SCANCODE_F3},
    {"F4", SDL_SCANCODE_F4},
    {"F5", SDL_SCANCODE_F5},
    {"F6", SDL_SCANCODE_F6},
    {"F7", SDL_SCANCODE_F7},
    {"F8", SDL_SCANCODE_F8},
    {"F9", SDL_SCANCODE_F9},
    {"F10", SDL_SCANCODE_F10},
    {"Numpad7", SDL_SCANCODE_KP_7},
    {"Numpad8", SDL_SCANCODE_KP_8},
    {"Numpad9", SDL_SCANCODE_KP_9},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"Numpad4", SDL_SCANCODE_KP_4},
    {"Numpad5", SDL_SCANCODE_KP_5},
    {"Numpad6", SDL_SCANCODE_KP_6},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"Numpad1", SDL_SCANCODE_KP_1},
    {"Numpad2", SDL_SCANCODE_KP_2},
    {"Numpad3", SDL_SCANCODE_KP_3},
    {"Numpad0", SDL_SCANCODE_KP_0},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"Home", SDL_SCANCODE_HOME},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"End", SDL_SCANCODE_END},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Delete", SDL_SCANCODE_DELETE},
};

SDL_Scancode scancodeOf(std::string_view code) {
    for (const CodeName& entry : CodeNames)
        if (entry.name == code)
            return entry.key;
    return SDL_SCANCODE_UNKNOWN;
}

uint16_t sdlModifiers(int modifiers) {
    uint16_t mod = 0;
    if ((modifiers & WebShift) != 0)
        mod |= KMOD_LSHIFT;
    if ((modifiers & WebControl) != 0)
        mod |= KMOD_LCTRL;
    if ((modifiers & WebAlt) != 0)
        mod |= KMOD_LALT;
    if ((modifiers & WebCapsLock) != 0)
        mod |= KMOD_CAPS;
    if ((modifiers & WebNumLock) != 0)
        mod |= KMOD_NUM;
    return mod;
}

// The keys that type a printable character on the US keyboard, and the one
// it does not have (beside the left shift on ISO keyboards).
bool typesText(SDL_Scancode code) {
    const uint16_t plain = biosKeyCode(code, KMOD_NONE);
    const auto character = static_cast<uint8_t>(plain);
    return plain == 0 || (character >= 0x20 && character < 0x7F);
}

// KeyboardEvent.key holds one character for a key that types one, and a
// name (Enter, F1, Dead, Unidentified) for every other.
bool oneCharacter(const char* key) {
    const auto lead = static_cast<uint8_t>(key[0]);
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    return lead != 0 && length != 0 && std::strlen(key) == length;
}

} // namespace

uint8_t webShiftBit(const char* code) {
    const std::string_view name = code;
    if (name == "ShiftLeft")
        return LeftShiftDown;
    if (name == "ShiftRight")
        return RightShiftDown;
    return 0;
}

WebKeyPress webKeyPress(const char* code, const char* key, int modifiers) {
    WebKeyPress press;
    press.shiftBit = webShiftBit(code);
    if (press.shiftBit != 0) {
        press.known = true;
        return press;
    }
    const std::string_view name = code;
    const SDL_Scancode scancode = scancodeOf(name);
    // The keypad gives its own codes, as on a PC, whatever it types here.
    const bool keypad = name.substr(0, 6) == "Numpad";
    // Ctrl and Alt make a key's BIOS code from its place; AltGr (reported on
    // its own, or as Ctrl+Alt by some systems) types the layout's character.
    const bool altGraph = (modifiers & WebAltGraph) != 0;
    const bool chord = (modifiers & (WebControl | WebAlt)) != 0 && !altGraph;
    if (!keypad && !chord && oneCharacter(key)) {
        press.codes = typedTextCodes(key);
        press.known = true;
        return press;
    }
    if (scancode == SDL_SCANCODE_UNKNOWN)
        return press;
    press.known = true;
    // A printable key that typed no character yet (a dead key, a composition
    // under way) gives its character with a later event, never the US one.
    if (!keypad && !chord && typesText(scancode))
        return press;
    if (const uint16_t bios = biosKeyCode(scancode, sdlModifiers(modifiers)); bios != 0)
        press.codes.push_back(bios);
    return press;
}
