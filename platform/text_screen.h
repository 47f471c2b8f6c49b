// The 80 x 25 colour text memory at B800h and the BIOS mode set and cursor
// calls (INT 10h fn 00h and 02h).
#pragma once

#include <cstdint>

constexpr uint8_t TextMode = 2; // 80 x 25 colour text
constexpr int TextColumns = 80;
constexpr int TextRows = 25;
constexpr int HiddenCursorRow = 25; // a cursor parked here is not shown

// A blank cell of a cleared text screen: a space, light grey on black.
constexpr uint8_t BlankCharacter = 0x20;
constexpr uint8_t LightGreyOnBlack = 0x07;

// INT 10h fn 00h: sets the mode and clears the screen (text or graphics).
void setVideoMode(uint8_t mode);
// INT 10h fn 02h, page 0.
void setCursor(int column, int row);
// Characters and attribute from (column, row) on until the text ends; no clipping
// at the row's end (cells run on into the next row, and stop at the screen's end).
void putTextAt(const char* text, uint8_t attribute, int column, int row);
// 80 - column cells become blanks with that attribute.
void clearToLineEnd(uint8_t attribute, int column, int row);
// Only the attribute bytes of count cells change.
void setAttributeRun(uint8_t attribute, int count, int column, int row);

// ---- The emulated PC's own steps (power-on, the console) ---------------------

// What a BIOS text mode set leaves (the power-on self test included): blank
// light-grey cells, the cursor home, the default palette, the screen shown.
void setTextMode(uint8_t mode);
// Blanks text cells firstCell to endCell - 1 (row x 80 + column) in attribute.
void blankTextCells(int firstCell, int endCell, uint8_t attribute);
