// The BIOS keyboard (INT 16h fn 00h, 01h, 02h) over its 16-word ring, and the
// tick counter at 0040:006Ch; the hosts queue keys into the ring.
#pragma once

#include <cstdint>

// Key codes as INT 16h fn 00h returns them: scan code high, character low.
constexpr uint16_t KeyEnter = 0x1C0D;
constexpr uint16_t KeyEscape = 0x011B;
constexpr uint16_t KeySpace = 0x3920;
constexpr uint16_t KeyBackspace = 0x0E08;
constexpr uint16_t KeyTab = 0x0F09;
// F1-F10: scan codes 3Bh-44h, no character.
constexpr uint16_t KeyF1 = 0x3B00;
constexpr uint16_t KeyF2 = 0x3C00;
constexpr uint16_t KeyF3 = 0x3D00;
constexpr uint16_t KeyF4 = 0x3E00;
constexpr uint16_t KeyF5 = 0x3F00;
constexpr uint16_t KeyF6 = 0x4000;
constexpr uint16_t KeyF7 = 0x4100;
constexpr uint16_t KeyF8 = 0x4200;
constexpr uint16_t KeyF9 = 0x4300;
constexpr uint16_t KeyF10 = 0x4400;
constexpr uint16_t KeyHome = 0x4700;
constexpr uint16_t KeyUp = 0x4800;
constexpr uint16_t KeyPageUp = 0x4900;
constexpr uint16_t KeyLeft = 0x4B00;
constexpr uint16_t KeyRight = 0x4D00;
constexpr uint16_t KeyEnd = 0x4F00;
constexpr uint16_t KeyDown = 0x5000;
constexpr uint16_t KeyPageDown = 0x5100;

// Shift-state bits of INT 16h fn 02h.
constexpr uint8_t RightShiftDown = 0x01;
constexpr uint8_t LeftShiftDown = 0x02;

// INT 16h fn 00h: waits for a key; scan code high byte, character low byte.
uint16_t readKey();
// INT 16h fn 01h: 0 when no key waits, else the waiting key's code (left queued).
uint16_t keyReady();
// INT 16h fn 02h: the shift-state byte.
uint8_t shiftFlags();
// Low 16 bits of the BIOS tick counter at 0040:006Ch.
uint16_t tickCount();

// ---- The host's side of the ring ---------------------------------------------

// Queues a key in the BIOS ring; false when the ring is full.
bool pushKey(uint16_t code);
// Free slots in the ring.
int keyRoom();
// The ring holds no key.
bool keyBufferEmpty();
// The BIOS code of a printable ASCII character on a US keyboard (scan code
// high, character low), or 0 when no key types it.
uint16_t characterKeyCode(uint8_t character);
