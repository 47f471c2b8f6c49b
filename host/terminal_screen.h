// The emulated screen as terminal cells, and the bytes that bring a terminal
// from the cells it shows to new ones: only changed cells are sent, the pen
// (colours, blink) and the cursor moved only where they must.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

// One character cell as the terminal is to show it.
struct TerminalCell {
    // the Unicode character
    char32_t glyph = U' ';
    // 0xRRGGBB
    uint32_t foreground = 0xAAAAAA;
    uint32_t background = 0;
    bool blink = false;
    bool operator==(const TerminalCell&) const = default;
};

using CellGrid = std::array<TerminalCell, ScreenColumns * ScreenRows>;

// What the terminal shows now, as far as the host's own output has set it.
struct TerminalScreenState {
    // the cells last sent; not known after a clear or before the first frame
    CellGrid shown = {};
    bool known = false;
    // the terminal's size in cells, and where cell (0, 0) of the 80 x 25
    // screen is on it (0-based)
    int terminalColumns = ScreenColumns;
    int terminalRows = ScreenRows;
    int originColumn = 0;
    int originRow = 0;
    // 24-bit colour, or the 16 ANSI colours
    bool trueColour = true;
    // the terminal's cursor (0-based, terminal cells), -1 when not known
    int cursorColumn = -1;
    int cursorRow = -1;
    // the pen last set; penKnown false after a reset
    TerminalCell pen = {};
    bool penKnown = false;
    // the terminal's cursor is visible; cursorKnown false before it was set
    bool cursorVisible = false;
    bool cursorKnown = false;
};

// The 80 x 25 text cells (character, attribute as at B800h) with the 16
// palette registers: each CP437 byte as its Unicode character (00h, blank in
// the font, as a space), the attribute's colours through the palette, bit 7
// blinking over one of eight backgrounds.
void textCells(const uint8_t* cells, const uint8_t* palette, CellGrid& grid);

// Appends to out what changes the terminal from state.shown to grid (all of it
// when state.known is false) and shows the cursor at (column, row) of the
// screen, or hides it when row is 25 or more. state then holds grid.
void appendScreenUpdate(TerminalScreenState& state, const CellGrid& grid, int cursorColumn,
                        int cursorRow, std::string& out);

// Forgets what the terminal shows (after a clear, a resize, a suspend), so the
// next update sends every cell, the pen and the cursor again.
void forgetScreen(TerminalScreenState& state);

// The ANSI colour number 0-15 nearest to an RGB colour, of the 16 colours in
// the EGA's order of brightness (EGA blue 1 is ANSI blue 4, and so on).
int nearestAnsiColour(uint32_t rgb);

// The 16 colours of the default EGA palette, index 0-15, as 0xRRGGBB.
extern const std::array<uint32_t, 16> EgaDefaultRgb;
