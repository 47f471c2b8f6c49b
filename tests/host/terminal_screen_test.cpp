// The frame diff: a table of screen changes against the exact bytes they must
// cost, and a run of random screens replayed through the tests' own terminal,
// which must end showing each of them exactly.
#include <gtest/gtest.h>

#include <random>

#include "host/terminal_screen.h"
#include "support/terminal_model.h"

namespace {

// The text cells of a cleared screen (light grey on black) with a change.
struct Change {
    int column;
    int row;
    uint8_t character;
    uint8_t attribute;
};

std::array<uint8_t, 4000> textWith(const std::vector<Change>& changes) {
    std::array<uint8_t, 4000> cells;
    for (size_t i = 0; i < 2000; ++i) {
        cells[i * 2] = ' ';
        cells[i * 2 + 1] = 0x07;
    }
    for (const Change& change : changes) {
        const size_t cell = static_cast<size_t>(change.row * 80 + change.column);
        cells[cell * 2] = change.character;
        cells[cell * 2 + 1] = change.attribute;
    }
    return cells;
}

const uint8_t DefaultPalette[17] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63, 0};

CellGrid gridOf(const std::array<uint8_t, 4000>& cells) {
    CellGrid grid;
    textCells(cells.data(), DefaultPalette, grid);
    return grid;
}

std::string printable(const std::string& bytes) {
    std::string text;
    for (const char c : bytes)
        text += c == '\x1b' ? std::string("ESC") : std::string(1, c);
    return text;
}

struct DiffCase {
    const char* what;
    std::vector<Change> before;
    std::vector<Change> after;
    int cursorColumn;
    int cursorRow;
    bool trueColour;
    // where the screen sits on a larger terminal
    int originColumn;
    int originRow;
    std::string expected;
};

TEST(TerminalScreen, ChangesCostExactlyTheirBytes) {
    const std::vector<DiffCase> cases = {
        {"nothing changed", {}, {}, 0, 25, true, 0, 0, ""},
        {"one character", {}, {{5, 3, 'X', 0x07}}, 0, 25, true, 0, 0, "\x1b[4;6HX"},
        {"first column", {}, {{0, 9, 'X', 0x07}}, 0, 25, true, 0, 0, "\x1b[10HX"},
        {"two close together: the gap written again",
         {},
         {{5, 3, 'X', 0x07}, {8, 3, 'Y', 0x07}},
         0,
         25,
         true,
         0,
         0,
         "\x1b[4;6HX  Y"},
        {"two far apart: a move",
         {},
         {{5, 3, 'X', 0x07}, {20, 3, 'Y', 0x07}},
         0,
         25,
         true,
         0,
         0,
         "\x1b[4;6HX\x1b[4;21HY"},
        {"a colour: only the part that differs",
         {},
         {{5, 3, 'X', 0x0F}},
         0,
         25,
         true,
         0,
         0,
         "\x1b[4;6H\x1b[38;2;255;255;255mX"},
        {"a background and blink",
         {},
         {{5, 3, 'X', 0x97}},
         0,
         25,
         true,
         0,
         0,
         "\x1b[4;6H\x1b[48;2;0;0;170;5mX"},
        {"16 colours: EGA blue on cyan is ANSI 94 on 46",
         {},
         {{5, 3, 'X', 0x39}},
         0,
         25,
         false,
         0,
         0,
         "\x1b[4;6H\x1b[94;46mX"},
        {"code page 437 as UTF-8, 00h as a space",
         {{1, 1, 'a', 0x07}},
         {{1, 1, 0xCD, 0x07}, {2, 1, 0x00, 0x07}, {3, 1, 0x1B, 0x07}},
         0,
         25,
         true,
         0,
         0,
         "\x1b[2;2H\xe2\x95\x90 \xe2\x86\x90"},
        {"the cursor shown", {}, {}, 10, 4, true, 0, 0, "\x1b[5;11H\x1b[?25h"},
        {"a run of blanks in a new colour is erased, not written",
         {},
         {{3, 2, ' ', 0x17},
          {4, 2, ' ', 0x17},
          {5, 2, ' ', 0x17},
          {6, 2, ' ', 0x17},
          {7, 2, ' ', 0x17},
          {8, 2, ' ', 0x17},
          {9, 2, ' ', 0x17},
          {10, 2, 'Z', 0x07}},
         0,
         25,
         true,
         0,
         0,
         "\x1b[3;4H\x1b[48;2;0;0;170m\x1b[7X\x1b[3;11H\x1b[48;2;0;0;0mZ"},
        {"centred on a larger terminal",
         {},
         {{5, 3, 'X', 0x07}},
         0,
         25,
         true,
         10,
         2,
         "\x1b[6;16HX"},
    };
    for (const DiffCase& row : cases) {
        TerminalScreenState state;
        state.trueColour = row.trueColour;
        state.originColumn = row.originColumn;
        state.originRow = row.originRow;
        state.terminalColumns = 80 + 2 * row.originColumn;
        state.terminalRows = 25 + 2 * row.originRow;
        std::string first;
        appendScreenUpdate(state, gridOf(textWith(row.before)), 0, 25, first);
        std::string out;
        appendScreenUpdate(state, gridOf(textWith(row.after)), row.cursorColumn, row.cursorRow,
                           out);
        EXPECT_EQ(printable(out), printable(row.expected)) << row.what;
    }
}

TEST(TerminalScreen, AKeyInTheListCostsUnderTwoHundredBytes) {
    // the list's highlight bar moving down one line: two whole rows of a name
    // and blanks recoloured
    std::vector<Change> before;
    std::vector<Change> after;
    for (int column = 0; column < 80; ++column) {
        const uint8_t a = column >= 4 && column < 40 ? 'A' : ' ';
        const uint8_t b = column >= 4 && column < 40 ? 'B' : ' ';
        before.push_back({column, 4, a, 0x1F});
        before.push_back({column, 5, b, 0x07});
        after.push_back({column, 4, a, 0x07});
        after.push_back({column, 5, b, 0x1F});
    }
    TerminalScreenState state;
    std::string out;
    appendScreenUpdate(state, gridOf(textWith(before)), 0, 25, out);
    out.clear();
    appendScreenUpdate(state, gridOf(textWith(after)), 0, 25, out);
    EXPECT_LT(out.size(), 200u) << printable(out);
}

TEST(TerminalScreen, RandomScreensReplayedShowExactlyTheLast) {
    std::mt19937 random(24);
    for (const bool trueColour : {true, false}) {
        for (const int origin : {0, 3}) {
            TerminalScreenState state;
            state.trueColour = trueColour;
            state.originColumn = origin;
            state.originRow = origin;
            state.terminalColumns = 80 + 2 * origin;
            state.terminalRows = 25 + 2 * origin;
            TerminalModel model(state.terminalColumns, state.terminalRows);
            std::array<uint8_t, 4000> cells = textWith({});
            for (int step = 0; step < 60; ++step) {
                // a few scattered cells, a run, or everything
                const int changes = step % 10 == 0 ? 2000 : static_cast<int>(random() % 40);
                for (int i = 0; i < changes; ++i) {
                    const size_t cell = random() % 2000;
                    cells[cell * 2] = static_cast<uint8_t>(random());
                    cells[cell * 2 + 1] = static_cast<uint8_t>(random());
                }
                // and a run of blanks in one attribute, as the list's bars are
                const size_t run = random() % 2000;
                const auto attribute = static_cast<uint8_t>(random());
                for (size_t cell = run; cell < std::min<size_t>(2000, run + random() % 90);
                     ++cell) {
                    cells[cell * 2] = ' ';
                    cells[cell * 2 + 1] = attribute;
                }
                const int cursorColumn = static_cast<int>(random() % 80);
                const int cursorRow = static_cast<int>(random() % 27);
                const CellGrid grid = gridOf(cells);
                std::string out;
                appendScreenUpdate(state, grid, cursorColumn, cursorRow, out);
                model.feed(out);
                for (int row = 0; row < 25; ++row) {
                    for (int column = 0; column < 80; ++column) {
                        const TerminalCell& want = grid[static_cast<size_t>(row * 80 + column)];
                        const ModelCell& got = model.at(origin + column, origin + row);
                        ASSERT_EQ(got.glyph, want.glyph) << column << "," << row;
                        ASSERT_EQ(got.foreground, want.foreground) << column << "," << row;
                        ASSERT_EQ(got.background, want.background) << column << "," << row;
                        ASSERT_EQ(got.blink, want.blink) << column << "," << row;
                    }
                }
                const bool visible = cursorRow < 25;
                ASSERT_EQ(model.cursorVisible, visible) << "step " << step;
                if (visible) {
                    ASSERT_EQ(model.cursorColumn, origin + cursorColumn) << "step " << step;
                    ASSERT_EQ(model.cursorRow, origin + cursorRow) << "step " << step;
                }
                ASSERT_TRUE(model.unknown.empty()) << model.unknown.front();
            }
        }
    }
}

} // namespace
