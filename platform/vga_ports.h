// The adapter's I/O ports: Sequencer, Graphics Controller and CRT Controller
// index/data pairs, Input Status 1 and the Attribute Controller's flip-flop.
#pragma once

#include <cstdint>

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
// the data port just above it (two outByte calls in one).
void writeIndexed(uint16_t indexPort, uint8_t index, uint8_t value);
