// What the platform's own files share behind the public services: power-on
// steps of each block and the console's character output.
#pragma once

#include <cstdint>

// Sets the conventional-memory pool to kib KiB (the program's part already taken).
void resetMemoryPool(uint32_t kib);
// Fills the 16 KiB ROM at C000h for the adapter kind in emulatedPc.display.adapter.
void loadAdapterRom();
// Mounts drive C: on the host directory root; false when it is not a directory.
bool mountDriveC(const char* root);
// Closes every DOS handle, text stream and search slot.
void closeAllFiles();
// The console's teletype output of one character at the cursor (CR, LF, BS,
// TAB, wrap at column 80, scroll at the bottom); nothing goes to the host.
void consoleCharacter(uint8_t character);
// Clears the planes and loads the registers a BIOS graphics mode set leaves,
// showing the given number of lines.
void setGraphicsMode(uint8_t mode, int lines);
// What a BIOS text mode set leaves (the power-on self test included): blank
// light-grey cells, the cursor home, the default palette, the screen shown.
void setTextMode(uint8_t mode);
// Blanks text cells firstCell to endCell - 1 (row x 80 + column) in attribute.
void blankTextCells(int firstCell, int endCell, uint8_t attribute);

// A blank cell of a cleared text screen: a space, light grey on black.
constexpr uint8_t BlankCharacter = 0x20;
constexpr uint8_t LightGreyOnBlack = 0x07;
