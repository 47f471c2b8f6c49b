// The frame diff of the terminal host. A changed cell costs its character
// (one to three bytes of UTF-8), a pen change where its colours differ from
// the cell before (ESC [ 38;2;r;g;b m, or ESC [ 94 m with 16 colours), and a
// cursor move (ESC [ row ; column H) only where the cell does not follow the
// last one written: a few unchanged cells in between are written again, as
// that is cheaper than the move, and a run of blanks is erased in one go.
#include "host/terminal_screen.h"

#include "platform/cp437.h"
#include "platform/render.h"

namespace {

constexpr uint8_t ForegroundBits = 0x0F;
// Blinking on, as the BIOS leaves it: bit 7 blinks, three bits of background.
constexpr uint8_t BackgroundBits = 0x07;
constexpr uint8_t BlinkBit = 0x80;
// Unchanged cells written again rather than moving the cursor over them.
constexpr int LongestRewrite = 4;
// Changed blank cells of one pen, from this many on, erased rather than
// written (ESC [ n X, which paints the pen's background: every terminal
// of our day erases in the background colour).
constexpr int ShortestErase = 6;

void appendNumber(std::string& out, int value) {
    out += std::to_string(value);
}

void appendUtf8(std::string& out, char32_t glyph) {
    if (glyph < 0x80) {
        out += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
        out += static_cast<char>(0xC0 | (glyph >> 6));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    } else if (glyph < 0x10000) {
        out += static_cast<char>(0xE0 | (glyph >> 12));
        out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (glyph >> 18));
        out += static_cast<char>(0x80 | ((glyph >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    }
}

void appendRgb(std::string& out, uint32_t rgb) {
    appendNumber(out, static_cast<int>(rgb >> 16 & 0xFF));
    out += ';';
    appendNumber(out, static_cast<int>(rgb >> 8 & 0xFF));
    out += ';';
    appendNumber(out, static_cast<int>(rgb & 0xFF));
}

// ESC [ ... m for the parts of the pen that differ.
void setPen(TerminalScreenState& state, const TerminalCell& cell, std::string& out) {
    if (state.penKnown && state.pen.foreground == cell.foreground &&
        state.pen.background == cell.background && state.pen.blink == cell.blink)
        return;
    out += "\x1b[";
    bool first = true;
    auto separate = [&] {
        if (!first)
            out += ';';
        first = false;
    };
    if (!state.penKnown || state.pen.foreground != cell.foreground) {
        separate();
        if (state.trueColour) {
            out += "38;2;";
            appendRgb(out, cell.foreground);
        } else {
            const int ansi = nearestAnsiColour(cell.foreground);
            appendNumber(out, (ansi < 8 ? 30 : 90 - 8) + ansi);
        }
    }
    if (!state.penKnown || state.pen.background != cell.background) {
        separate();
        if (state.trueColour) {
            out += "48;2;";
            appendRgb(out, cell.background);
        } else {
            const int ansi = nearestAnsiColour(cell.background);
            appendNumber(out, (ansi < 8 ? 40 : 100 - 8) + ansi);
        }
    }
    if (!state.penKnown || state.pen.blink != cell.blink) {
        separate();
        out += cell.blink ? "5" : "25";
    }
    out += 'm';
    state.pen = cell;
    state.penKnown = true;
}

void moveCursor(TerminalScreenState& state, int column, int row, std::string& out) {
    if (state.cursorColumn == column && state.cursorRow == row)
        return;
    out += "\x1b[";
    appendNumber(out, row + 1);
    if (column != 0) {
        out += ';';
        appendNumber(out, column + 1);
    }
    out += 'H';
    state.cursorColumn = column;
    state.cursorRow = row;
}

void writeCell(TerminalScreenState& state, const TerminalCell& cell, int column, int row,
               std::string& out) {
    setPen(state, cell, out);
    appendUtf8(out, cell.glyph);
    // Autowrap is off, but a cursor after the terminal's last column stands
    // on that column, or past it, as each terminal likes: not known.
    if (column + 1 >= state.terminalColumns)
        state.cursorColumn = -1;
    else
        state.cursorColumn = column + 1;
    state.cursorRow = row;
}

// How many cells from (column, row) on are changed blanks of one pen, not
// blinking: a run that erasing the cells costs less than writing them.
int changedBlankRun(const TerminalScreenState& state, const CellGrid& grid, int row, int column) {
    const TerminalCell& first = grid[static_cast<size_t>(row * ScreenColumns + column)];
    if (first.glyph != U' ' || first.blink)
        return 0;
    int end = column;
    while (end < ScreenColumns) {
        const size_t cell = static_cast<size_t>(row * ScreenColumns + end);
        if (!(grid[cell] == first) || (state.known && state.shown[cell] == grid[cell]))
            break;
        ++end;
    }
    return end - column;
}

} // namespace

const std::array<uint32_t, 16> EgaDefaultRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

int nearestAnsiColour(uint32_t rgb) {
    int best = 0;
    long bestDistance = -1;
    for (int index = 0; index < 16; ++index) {
        long distance = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const long difference =
                static_cast<long>(rgb >> shift & 0xFF) -
                static_cast<long>(EgaDefaultRgb[static_cast<size_t>(index)] >> shift & 0xFF);
            distance += difference * difference;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = index;
        }
    }
    // EGA's bits are red 4, green 2, blue 1; ANSI's are blue 4, green 2, red 1.
    return (best & 0x0A) | (best & 0x01) << 2 | (best & 0x04) >> 2;
}

void textCells(const uint8_t* cells, const uint8_t* palette, CellGrid& grid) {
    for (size_t cell = 0; cell < grid.size(); ++cell) {
        const uint8_t character = cells[cell * 2];
        const uint8_t attribute = cells[cell * 2 + 1];
        TerminalCell& out = grid[cell];
        out.glyph = character == 0 ? U' ' : static_cast<char32_t>(Cp437Unicode[character]);
        out.foreground = egaToRgb(palette[attribute & ForegroundBits]);
        out.background = egaToRgb(palette[(attribute >> 4) & BackgroundBits]);
        out.blink = (attribute & BlinkBit) != 0;
    }
}

void forgetScreen(TerminalScreenState& state) {
    state.known = false;
    state.penKnown = false;
    state.cursorKnown = false;
    state.cursorColumn = -1;
    state.cursorRow = -1;
}

void appendScreenUpdate(TerminalScreenState& state, const CellGrid& grid, int cursorColumn,
                        int cursorRow, std::string& out) {
    const size_t before = out.size();
    for (int row = 0; row < ScreenRows; ++row) {
        const int terminalRow = state.originRow + row;
        for (int column = 0; column < ScreenColumns; ++column) {
            const size_t cell = static_cast<size_t>(row * ScreenColumns + column);
            if (state.known && state.shown[cell] == grid[cell])
                continue;
            const int terminalColumn = state.originColumn + column;
            const int gap = terminalColumn - state.cursorColumn;
            if (state.cursorRow == terminalRow && gap > 0 && gap <= LongestRewrite) {
                for (int skipped = column - gap; skipped < column; ++skipped)
                    writeCell(state, grid[static_cast<size_t>(row * ScreenColumns + skipped)],
                              state.originColumn + skipped, terminalRow, out);
            } else {
                moveCursor(state, terminalColumn, terminalRow, out);
            }
            const int blanks = changedBlankRun(state, grid, row, column);
            if (blanks >= ShortestErase) {
                // ESC [ n X: the pen's background over n cells, the cursor stays
                setPen(state, grid[cell], out);
                out += "\x1b[";
                appendNumber(out, blanks);
                out += 'X';
                column += blanks - 1;
                continue;
            }
            writeCell(state, grid[cell], terminalColumn, terminalRow, out);
        }
    }
    state.shown = grid;
    state.known = true;

    const bool visible = cursorRow >= 0 && cursorRow < ScreenRows && cursorColumn >= 0 &&
                         cursorColumn < ScreenColumns;
    if (visible && (out.size() != before || !state.cursorKnown || !state.cursorVisible ||
                    state.cursorColumn != state.originColumn + cursorColumn ||
                    state.cursorRow != state.originRow + cursorRow))
        moveCursor(state, state.originColumn + cursorColumn, state.originRow + cursorRow, out);
    if (!state.cursorKnown || state.cursorVisible != visible) {
        out += visible ? "\x1b[?25h" : "\x1b[?25l";
        state.cursorVisible = visible;
        state.cursorKnown = true;
    }
}
