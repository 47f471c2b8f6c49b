// The EGA/VGA adapter as the raster output programs it: the I/O ports of the
// Sequencer, Graphics Controller, CRT Controller and Attribute Controller,
// video memory at A000h in write mode 0, the BIOS palette and EGA-information
// calls, the VEGA ROM at C000h and the BIOS data area bytes the VEGA mode sets.
#pragma once

#include <cstdint>

// ---- Ports -------------------------------------------------------------------

constexpr uint16_t SequencerIndexPort = 0x3C4;
constexpr uint16_t SequencerDataPort = 0x3C5;
constexpr uint16_t GraphicsIndexPort = 0x3CE;
constexpr uint16_t GraphicsDataPort = 0x3CF;
constexpr uint16_t CrtIndexPort = 0x3D4;
constexpr uint16_t CrtDataPort = 0x3D5;
constexpr uint16_t InputStatus1Port = 0x3DA;     // a read resets the attribute flip-flop
constexpr uint16_t AttributeAddressPort = 0x3C0; // address, then data, by the flip-flop

// Sequencer indexes.
constexpr uint8_t MapMaskIndex = 2; // planes a CPU write reaches, bits 0-3
// Graphics Controller indexes.
constexpr uint8_t SetResetIndex = 0;       // colour the planes take where enabled
constexpr uint8_t EnableSetResetIndex = 1; // planes taking Set/Reset instead of CPU data
constexpr uint8_t BitMaskIndex = 8;        // pixels a write changes; others keep the latches
// CRT Controller indexes.
constexpr uint8_t StartAddressHighIndex = 0x0C;
constexpr uint8_t StartAddressLowIndex = 0x0D;
// Attribute Controller address bit: palette address source on, screen shown.
constexpr uint8_t PaletteAddressSource = 0x20;

void outByte(uint16_t port, uint8_t value);
uint8_t inByte(uint16_t port);

// One register of an indexed block: its index to indexPort, the value to
// the data port just above it.
inline void writeIndexed(uint16_t indexPort, uint8_t index, uint8_t value) {
    outByte(indexPort, index);
    outByte(static_cast<uint16_t>(indexPort + 1), value);
}

// ---- Video memory at A000h (64 KiB window, four planes behind it) -------------

constexpr uint32_t VideoWindowBytes = 0x10000;
constexpr int BytesPerScreenLine = 80;

// A CPU read: loads the four latches, returns the byte of the plane the
// Graphics Controller's read map selects (plane 0 in every mode we set).
uint8_t readVideoByte(uint16_t offset);
// A CPU write in write mode 0 without rotation: Set/Reset where enabled, then
// the Bit Mask against the latches, then only the planes the Map Mask enables.
void writeVideoByte(uint16_t offset, uint8_t value);
// 80-byte (or any) block move into video memory through write mode 0, as REP MOVSB would.
void writeVideoBlock(uint16_t offset, const uint8_t* bytes, uint16_t count);

// ---- BIOS calls --------------------------------------------------------------

// INT 10h AX = 1002h: 16 palette registers and the border from a 17-byte block.
void setPaletteBlock(const uint8_t block[17]);
// INT 10h AH = 12h, BL = 10h: the returned BH (0: a colour display is in use).
uint8_t egaInformation();

// ---- ROM at C000h and the BIOS data area -------------------------------------

uint8_t readRomByte(uint16_t offset);
uint16_t readRomWord(uint16_t offset);
// A far call into the adapter ROM at C000:offset with AX, DX and ES:DI set.
void callRomEntry(uint16_t offset, uint16_t ax, uint16_t dx, const uint8_t* esdi);
void writeBiosDataWord(uint16_t offset, uint16_t value);
void writeBiosDataByte(uint16_t offset, uint8_t value);

// CLI / STI around register pairs the timer interrupt must not split.
void disableInterrupts();
void enableInterrupts();
