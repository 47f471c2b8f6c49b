// The list screen: title row, columns of entries, cursor bar and status line,
// written straight into text memory.
#include "selection/list_screen.h"

#include <cstring>

#include "platform/system_services.h"
#include "selection/number_format.h"
#include "viewer/settings.h"

int16_t layoutColumns;
int16_t firstVisible;
int16_t cursorRow;
int16_t cursorColumn;
int16_t cursorIndex;

namespace {

constexpr uint8_t TitleAttribute = 0x0F;
constexpr uint8_t BlankAttribute = 0x07;
constexpr uint8_t CursorBarBackground = 0x10;
// Colour of an entry by its EntryState.
constexpr uint8_t StateAttribute[4] = {0x07, 0x04, 0x0E, 0x02};

constexpr const char* Title =
    "                  Vistrel  V2.0             F1 -- HELP    ESC -- EXIT";
constexpr const char* FilesWord = " Files.";
constexpr int TitleColumn = 10;
constexpr int StatusRow = 24;
constexpr int PromptRow = 23;
constexpr int StatusWidth = 40;
constexpr int InfoColumn = 40;

// Entry text layout: name right-aligned in 0-7, the extension in 8-11 of the
// full format, then the fields that fit the width.
constexpr int BaseNameWidth = 8;
constexpr int ExtensionWidth = 4;
constexpr int FullWidth = 40;
constexpr int SizeWidthNeeded = 16;
constexpr int DateWidthNeeded = 26;
constexpr int SizeAdvance = 5;
constexpr int DateAdvance = 9;

// Blanks for an empty slot row, the widest text width plus the NUL.
char blankSlot[FullWidth + 1];

uint8_t entryAttribute(const FileEntry& entry) {
    return StateAttribute[entry.state & 3];
}

} // namespace

void formatEntry(const FileEntry& entry, int width, int column, int row) {
    // Wide enough for the time field even at a width below its end; the line
    // is cut to width before it is written.
    char line[TextColumns + 1];
    if (width > TextColumns)
        width = TextColumns;
    if (width < 0)
        width = 0;
    std::memset(line, ' ', sizeof line);
    size_t baseLength = strnlen(entry.baseName, BaseNameWidth);
    std::memcpy(line + BaseNameWidth - baseLength, entry.baseName, baseLength);
    int position = BaseNameWidth;
    if (width >= FullWidth) {
        std::memcpy(line + BaseNameWidth, entry.extension,
                    strnlen(entry.extension, ExtensionWidth));
        position += ExtensionWidth;
    }
    position += 1;
    if (width >= SizeWidthNeeded) {
        formatSize(entry.size, line + position);
        position += SizeAdvance;
    }
    if (width >= DateWidthNeeded) {
        formatDate(entry.date, line + position);
        position += DateAdvance;
    }
    if (width >= FullWidth)
        formatTime(entry.time, line + position);
    line[width] = '\0';
    putTextAt(line, entryAttribute(entry), column, row);
}

void drawListScreen(int firstIndex, int slotWidth, int count) {
    int width = slotWidth < FullWidth ? slotWidth : FullWidth;
    char header[TitleColumn + 1];
    formatNumber(static_cast<uint32_t>(count), header, 3, ' ');
    std::memcpy(header + 3, FilesWord, std::strlen(FilesWord) + 1);
    putTextAt(header, TitleAttribute, 0, 0);
    putTextAt(Title, TitleAttribute, TitleColumn, 0);

    std::memset(blankSlot, ' ', static_cast<size_t>(width));
    blankSlot[width] = '\0';
    int screenColumn = 0;
    int index = firstIndex;
    for (int slot = 0; slot < layoutColumns && index < count; ++slot) {
        for (int row = 1; row <= RowsPerColumn; ++row) {
            if (index < count)
                formatEntry(catalogueEntries[index], width, screenColumn, row);
            else
                putTextAt(blankSlot, BlankAttribute, screenColumn, row);
            ++index;
        }
        screenColumn += width;
    }
    if (screenColumn < TextColumns)
        for (int row = 1; row <= RowsPerColumn; ++row)
            clearToLineEnd(BlankAttribute, screenColumn, row);
    clearToLineEnd(BlankAttribute, 0, PromptRow);
    setCursor(0, HiddenCursorRow);
}

void paintCursorBar(bool on) {
    int slotWidth = TextColumns / layoutColumns;
    uint8_t attribute = entryAttribute(catalogueEntries[cursorIndex]);
    if (on)
        attribute = static_cast<uint8_t>(attribute | CursorBarBackground);
    setAttributeRun(attribute, slotWidth, cursorColumn * slotWidth, cursorRow);
}

void drawStatusLine() {
    formatEntry(catalogueEntries[cursorIndex], StatusWidth, 0, StatusRow);
    clearToLineEnd(BlankAttribute, InfoColumn, StatusRow);
}

void redrawListScreen() {
    drawListScreen(firstVisible, TextColumns / layoutColumns, catalogueCount);
    paintCursorBar(true);
    drawStatusLine();
}
