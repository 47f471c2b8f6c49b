// The adapter's BIOS: the palette and EGA-information calls of INT 10h, the
// ROM at C000h (with the VEGA card's identification and 480-line entry), the
// BIOS data area, and CLI/STI.
#pragma once

#include <cstdint>

// INT 10h AX = 1002h: 16 palette registers and the border from a 17-byte block.
void setPaletteBlock(const uint8_t block[17]);
// INT 10h AH = 12h, BL = 10h: the returned BH (0: a colour display is in use).
uint8_t egaInformation();

uint8_t readRomByte(uint16_t offset);
uint16_t readRomWord(uint16_t offset);
// A far call into the adapter ROM at C000:offset with AX, DX and ES:DI set.
void callRomEntry(uint16_t offset, uint16_t ax, uint16_t dx, const uint8_t* esdi);
void writeBiosDataWord(uint16_t offset, uint16_t value);
void writeBiosDataByte(uint16_t offset, uint8_t value);

// CLI / STI around register pairs the timer interrupt must not split.
void disableInterrupts();
void enableInterrupts();

// Power-on step: fills the 16 KiB ROM at C000h for the adapter kind in
// emulatedPc.display.adapter.
void loadAdapterRom();
