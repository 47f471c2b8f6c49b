// Video memory at A000h (a 64 KiB window, four planes behind it) in write
// mode 0 without rotation, and the BIOS graphics mode set that clears it and
// loads the default palette.
#pragma once

#include <array>
#include <cstdint>

constexpr uint32_t VideoWindowBytes = 0x10000;
constexpr int BytesPerScreenLine = 80;

// A CPU read: loads the four latches, returns the byte of the plane the
// Graphics Controller's read map selects (plane 0 in every mode we set).
uint8_t readVideoByte(uint16_t offset);
// A CPU write in write mode 0 without rotation: Set/Reset where enabled, then
// the Bit Mask against the latches, then only the planes the Map Mask enables.
void writeVideoByte(uint16_t offset, uint8_t value);
// 80-byte (or any) block move into video memory through write mode 0, as REP
// MOVSB would (video_runs.cpp).
void writeVideoBlock(uint16_t offset, const uint8_t* bytes, uint16_t count);

// The default EGA palette a mode set loads.
extern const std::array<uint8_t, 17> DefaultPalette;

// The mode set's part (INT 10h fn 00h goes through text_screen.h): clears the
// planes and loads the registers a BIOS graphics mode set leaves, showing the
// given number of lines.
void setGraphicsMode(uint8_t mode, int lines);
