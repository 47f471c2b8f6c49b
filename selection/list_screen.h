// The list screen: layout, entry texts, cursor bar, status line.
#pragma once

#include <cstdint>

#include "selection/catalogue.h"

// entries in one column of the list, on screen rows 1-22
constexpr int RowsPerColumn = 22;

// columns of the layout in use: listColumns (compressed) or 2 (detailed), 1-8
extern int16_t layoutColumns;
// index of the entry at the top of the page's first column, 0 to catalogueCount - 1
extern int16_t firstVisible;
// screen row of the cursor, 1-22
extern int16_t cursorRow;
// page column of the cursor, 0 to layoutColumns - 1
extern int16_t cursorColumn;
// entry under the cursor: firstVisible + 22 x cursorColumn + cursorRow - 1
extern int16_t cursorIndex;

void formatEntry(const FileEntry& entry, int width, int column, int row);
void drawListScreen(int firstIndex, int slotWidth, int count);
void paintCursorBar(bool on);
void drawStatusLine();
void redrawListScreen();
