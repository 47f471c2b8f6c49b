// In-process view of the emulated text screen and a scripted keyboard for the
// selection-screen tests: a catalogue described in test code, keys handed over
// as the program asks for them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "selection/catalogue.h"

// The 80 characters of a row as CP437 bytes.
std::string rowText(int row);
// The text of count cells from (column, row).
std::string cellsText(int column, int row, int count);
uint8_t cellAttribute(int column, int row);
// Every cell, character and attribute, to compare before and after a command.
std::vector<uint8_t> screenCells();

// A 640 x 480 GIF of 256 colours and scattered pixels: it compresses badly,
// so its decode takes many buffer refills, each a chance for keys to act.
std::vector<uint8_t> longDecodePicture();

// The 11 bytes of a GIF header and screen descriptor (signature of 6 bytes,
// width, height, packed byte), then tail zero bytes.
std::vector<uint8_t> gifHeader(const char* signature, uint16_t width, uint16_t height,
                               uint8_t packed, size_t tail = 0);

// Fresh PC, text mode 2, a catalogue of count entries named F000.GIF ...
// (sizes, dates and times derived from the index), settings and selection
// state as a new visit leaves them, layout compressed.
void startVisit(int count);
// As startVisit, then the layout, page and cursor given.
void placeCursor(int layout, int first, int index);

// Keys the program reads through readKey and readLine; when the list runs out
// while the program waits, the test fails.
extern std::deque<uint16_t> scriptedKeys;
void typeKeys(const std::string& text);

// Where the hardware cursor stands (row 25: hidden).
int cursorColumnOnScreen();
int cursorRowOnScreen();
