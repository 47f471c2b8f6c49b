// Cursor, page and layout commands: where the cursor lands, what the page
// shows, and which cells a move rewrites.
#include <gtest/gtest.h>

#include <set>

#include "screen_support.h"
#include "selection/commands.h"
#include "selection/list_screen.h"
#include "viewer/settings.h"

namespace {

enum Command { Up, Down, Left, Right };

void run(Command command) {
    switch (command) {
    case Up:
        cursorUp();
        break;
    case Down:
        cursorDown();
        break;
    case Left:
        cursorLeft();
        break;
    case Right:
        cursorRight();
        break;
    }
}

const char* commandName(Command command) {
    const char* names[] = {"Up", "Down", "Left", "Right"};
    return names[command];
}

TEST(CursorCommands, LandOnTheCellTheLayoutGives) {
    struct Row {
        int files, layout, first, index;
        Command command;
        int expectedIndex, expectedColumn, expectedRow;
    };
    const Row rows[] = {
        // top-left Up wraps to the page's last cell, or the last entry short of it
        {50, 3, 0, 0, Up, 49, 2, 6},
        {10, 2, 0, 0, Up, 9, 0, 10},
        {200, 8, 0, 0, Up, 175, 7, 22},
        {50, 2, 6, 6, Up, 49, 1, 22},
        {50, 3, 0, 5, Up, 4, 0, 5},
        {50, 3, 0, 22, Up, 21, 0, 22},
        // Down: next row, next column, or back to the page's top-left cell
        {50, 3, 0, 49, Down, 0, 0, 1},
        {50, 2, 6, 49, Down, 6, 0, 1},
        {50, 3, 0, 21, Down, 22, 1, 1},
        {200, 8, 0, 175, Down, 0, 0, 1},
        {5, 1, 0, 2, Down, 3, 0, 4},
        // Right: same row of the next column if that entry exists
        {50, 3, 0, 3, Right, 25, 1, 4},
        {50, 3, 0, 30, Right, 30, 1, 9},
        {200, 8, 0, 154, Right, 1, 0, 2},
        {200, 8, 0, 175, Right, 175, 7, 22},
        {5, 1, 0, 4, Right, 4, 0, 5},
        {5, 1, 0, 2, Right, 3, 0, 4},
        {60, 3, 0, 59, Right, 16, 0, 17},
        // Left: previous column, or the last column of the row above
        {50, 3, 0, 0, Left, 0, 0, 1},
        {50, 3, 0, 25, Left, 3, 0, 4},
        {200, 8, 0, 1, Left, 154, 7, 1},
        {30, 2, 0, 10, Left, 10, 0, 11},
        {30, 2, 0, 5, Left, 26, 1, 5},
        {5, 1, 0, 3, Left, 2, 0, 3},
    };
    for (const Row& row : rows) {
        startVisit(row.files);
        placeCursor(row.layout, row.first, row.index);
        run(row.command);
        EXPECT_EQ((std::vector<int>{cursorIndex, cursorColumn, cursorRow}),
                  (std::vector<int>{row.expectedIndex, row.expectedColumn, row.expectedRow}))
            << row.files << " files, " << row.layout << " columns, first " << row.first
            << ", index " << row.index << ", " << commandName(row.command);
        EXPECT_EQ(cursorIndex, firstVisible + 22 * cursorColumn + cursorRow - 1);
    }
}

// A move repaints the attributes of the old and the new slot and rewrites
// row 24; a refused move changes no cell at all.
TEST(CursorCommands, RewriteOnlyTheTwoSlotsAndTheStatusLine) {
    for (int files : {5, 45, 200}) {
        startVisit(files);
        int slotWidth = 80 / layoutColumns;
        for (int step = 0; step < 120; ++step) {
            Command command = static_cast<Command>(step * 7 % 4);
            std::vector<uint8_t> before = screenCells();
            int oldColumn = cursorColumn, oldRow = cursorRow, oldIndex = cursorIndex;
            run(command);
            bool moved = oldIndex != cursorIndex;
            std::vector<uint8_t> after = screenCells();
            for (size_t cell = 0; cell < before.size() / 2; ++cell) {
                int row = static_cast<int>(cell / 80), column = static_cast<int>(cell % 80);
                bool inOld = row == oldRow && column / slotWidth == oldColumn;
                bool inNew = row == cursorRow && column / slotWidth == cursorColumn;
                bool mayChangeText = moved && row == 24;
                bool mayChangeAttribute = moved && (inOld || inNew || row == 24);
                ASSERT_TRUE(mayChangeText || before[cell * 2] == after[cell * 2])
                    << files << " files, " << commandName(command) << " changed the text at "
                    << column << "," << row;
                ASSERT_TRUE(mayChangeAttribute || before[cell * 2 + 1] == after[cell * 2 + 1])
                    << files << " files, " << commandName(command) << " changed the colour at "
                    << column << "," << row;
            }
            if (moved) {
                EXPECT_EQ(cellAttribute(cursorColumn * slotWidth + slotWidth - 1, cursorRow), 0x17);
                EXPECT_EQ(cellAttribute(oldColumn * slotWidth, oldRow), 0x07);
            }
        }
    }
}

enum PageCommand { FirstPage, LastPage, NextPage, PreviousPage, Compressed, Detailed };

void run(PageCommand command) {
    void (*const commands[])() = {firstPage,    lastPage,         nextPage,
                                  previousPage, compressedLayout, detailedLayout};
    commands[command]();
}

TEST(PageCommands, OverlappingLastPagesAndLayoutSwitches) {
    struct Row {
        int files;
        std::vector<PageCommand> commands;
        int expectedLayout, expectedFirst;
    };
    const Row rows[] = {
        {50, {Detailed, NextPage}, 2, 6},
        {50, {Detailed, NextPage, NextPage}, 2, 6},
        {50, {Detailed, NextPage, PreviousPage}, 2, 0},
        {50, {Detailed, NextPage, Compressed}, 3, 6},
        {50, {Detailed, LastPage}, 2, 6},
        {50, {Detailed, LastPage, FirstPage}, 2, 0},
        {200, {LastPage}, 8, 24},
        {200, {NextPage}, 8, 24},
        {400, {NextPage, NextPage, NextPage}, 8, 224},
        {400, {NextPage, NextPage, PreviousPage}, 8, 48},
        {10, {LastPage, NextPage, PreviousPage}, 1, 0},
        {10, {Detailed, NextPage}, 2, 0},
        {880, {Detailed, LastPage, Detailed}, 2, 0},
        {880, {LastPage, PreviousPage}, 8, 528},
    };
    for (const Row& row : rows) {
        startVisit(row.files);
        for (PageCommand command : row.commands)
            run(command);
        EXPECT_EQ(
            (std::vector<int>{layoutColumns, firstVisible, cursorIndex, cursorColumn, cursorRow}),
            (std::vector<int>{row.expectedLayout, row.expectedFirst, row.expectedFirst, 0, 1}))
            << row.files << " files, " << row.commands.size() << " commands";
        // The page's first entry is drawn at the top left, under the bar.
        EXPECT_EQ(cellsText(0, 1, 8),
                  std::string(catalogueEntries[firstVisible].baseName).insert(0, 4, ' '))
            << row.files << " files";
        EXPECT_EQ(cellAttribute(0, 1), 0x17);
    }
}

TEST(PageCommands, CompressedLayoutAlreadyInUseRedrawsNothing) {
    startVisit(50);
    cursorDown();
    // A mark a redraw would overwrite.
    std::vector<uint8_t> before = screenCells();
    compressedLayout();
    EXPECT_EQ(screenCells(), before);
    EXPECT_EQ(cursorIndex, 1);
}

} // namespace
