// The list screen: layout, entry texts, cursor bar, status line.
#pragma once

#include <cstdint>

#include "selection/catalogue.h"

extern int16_t layoutColumns;
extern int16_t firstVisible;
extern int16_t cursorRow;
extern int16_t cursorColumn;
extern int16_t cursorIndex;

void formatNumber(uint32_t value, char* destination, int width, char fill);
void formatSize(int32_t size, char* destination);
void formatDate(uint16_t date, char* destination);
void formatTime(uint16_t time, char* destination);
void formatEntry(const FileEntry& entry, int width, int column, int row);
void drawListScreen(int firstIndex, int slotWidth, int count);
void paintCursorBar(bool on);
void drawStatusLine();
void redrawListScreen();
