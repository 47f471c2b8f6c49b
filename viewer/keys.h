// Keys as the screens tell them apart: by the character half of a BIOS key code.
#pragma once

#include <cstdint>

#include "platform/system_services.h"

// the character half of a key code; 0 for keys without a character
constexpr uint16_t KeyCharacterByte = 0x00FF;

// ESC, by its character alone, as every screen that ESC leaves tests it.
constexpr bool isEscapeKey(uint16_t code) {
    return (code & KeyCharacterByte) == (KeyEscape & KeyCharacterByte);
}
