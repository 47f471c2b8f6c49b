// One step of the selection screen: at most one key, and its command.
#include "selection/commands.h"

#include "platform/system_services.h"
#include "raster/scrolling.h"
#include "selection/delay_prompt.h"
#include "selection/help_pages.h"
#include "selection/list_screen.h"
#include "selection/picture_info.h"
#include "selection/selecting.h"
#include "viewer/error_report.h"
#include "viewer/keys.h"
#include "viewer/settings.h"

namespace {

// Keys as the step sees them: the character alone when there is one, else
// the whole BIOS code.
constexpr uint16_t EnterCharacter = 0x000D;
constexpr uint16_t EscapeCharacter = 0x001B;
constexpr uint16_t SpaceCharacter = 0x0020;

int pageSize() {
    return RowsPerColumn * layoutColumns;
}

int lastEntry() {
    return catalogueCount - 1;
}

uint16_t commandKey(uint16_t code) {
    uint16_t character = code & KeyCharacterByte;
    if (character == 0)
        return code;
    return asciiUpperCase(character);
}

void endPageCommand() {
    cursorRow = 1;
    cursorColumn = 0;
    redrawListScreen();
}

// Bar off, the new place, bar on, status line: a move rewrites two slots'
// attributes and row 24, nothing else.
void moveCursor(int index, int column, int row) {
    paintCursorBar(false);
    cursorIndex = static_cast<int16_t>(index);
    cursorColumn = static_cast<int16_t>(column);
    cursorRow = static_cast<int16_t>(row);
    paintCursorBar(true);
    drawStatusLine();
}

} // namespace

void sortCatalogue(SortOrder order) {
    sortEntries(order);
    firstVisible = 0;
    cursorRow = 1;
    cursorColumn = 0;
    cursorIndex = 0;
    redrawListScreen();
}

void firstPage() {
    firstVisible = 0;
    cursorIndex = 0;
    endPageCommand();
}

void lastPage() {
    int first = catalogueCount - pageSize();
    firstVisible = static_cast<int16_t>(first < 0 ? 0 : first);
    cursorIndex = firstVisible;
    endPageCommand();
}

void nextPage() {
    int first = firstVisible + pageSize();
    if (first > catalogueCount - pageSize())
        first = catalogueCount - pageSize();
    firstVisible = static_cast<int16_t>(first < 0 ? 0 : first);
    cursorIndex = firstVisible;
    endPageCommand();
}

void previousPage() {
    int first = firstVisible - pageSize();
    firstVisible = static_cast<int16_t>(first < 0 ? 0 : first);
    cursorIndex = firstVisible;
    endPageCommand();
}

void compressedLayout() {
    if (layoutColumns == listColumns)
        return;
    layoutColumns = listColumns;
    cursorIndex = firstVisible;
    endPageCommand();
}

void detailedLayout() {
    layoutColumns = 2;
    firstVisible = 0;
    cursorIndex = 0;
    endPageCommand();
}

void cursorUp() {
    if (cursorRow > 1) {
        moveCursor(cursorIndex - 1, cursorColumn, cursorRow - 1);
    } else if (cursorColumn > 0) {
        moveCursor(cursorIndex - 1, cursorColumn - 1, RowsPerColumn);
    } else {
        int index = cursorIndex + pageSize() - 1;
        if (index <= lastEntry()) {
            moveCursor(index, layoutColumns - 1, RowsPerColumn);
        } else {
            index = lastEntry();
            int offset = index - firstVisible;
            int column = offset / RowsPerColumn;
            moveCursor(index, column, offset - RowsPerColumn * column + 1);
        }
    }
}

void cursorDown() {
    if (cursorIndex == lastEntry())
        moveCursor(firstVisible, 0, 1);
    else if (cursorRow < RowsPerColumn)
        moveCursor(cursorIndex + 1, cursorColumn, cursorRow + 1);
    else if (cursorColumn < layoutColumns - 1)
        moveCursor(cursorIndex + 1, cursorColumn + 1, 1);
    else
        moveCursor(firstVisible, 0, 1);
}

void cursorRight() {
    if (cursorColumn < layoutColumns - 1) {
        if (cursorIndex + RowsPerColumn < catalogueCount)
            moveCursor(cursorIndex + RowsPerColumn, cursorColumn + 1, cursorRow);
        return;
    }
    int index = cursorIndex - RowsPerColumn * (layoutColumns - 1) + 1;
    if (cursorRow < RowsPerColumn && index < catalogueCount)
        moveCursor(index, 0, cursorRow + 1);
}

void cursorLeft() {
    if (cursorColumn > 0) {
        moveCursor(cursorIndex - RowsPerColumn, cursorColumn - 1, cursorRow);
        return;
    }
    int index = cursorIndex + RowsPerColumn * (layoutColumns - 1) - 1;
    if (cursorRow > 1 && index < catalogueCount)
        moveCursor(index, layoutColumns - 1, cursorRow - 1);
}

StepResult selectionStep() {
    if (!selectionActive) {
        scrollStep(ScrollOnce);
        return Continue;
    }
    if (keyReady() == 0)
        return Continue;
    switch (commandKey(readKey())) {
    case EnterCharacter:
    case KeyF10:
        return viewFiles();
    case EscapeCharacter:
        exitWithNotice();
    case SpaceCharacter:
        toggleSelection();
        return showRequested ? ShowSelection : Continue;
    case KeyF1:
        showHelpPages();
        redrawListScreen();
        break;
    case KeyF2:
        promptDelay();
        break;
    case KeyF3:
        compressedLayout();
        break;
    case KeyF4:
        detailedLayout();
        break;
    case KeyF5:
        sortCatalogue(BySize);
        break;
    case KeyF6:
        sortCatalogue(ByDateTime);
        break;
    case KeyF7:
        sortCatalogue(ByName);
        break;
    case KeyF8:
        sortCatalogue(ByExtension);
        break;
    case KeyF9:
        showPictureInfo();
        break;
    case KeyHome:
        firstPage();
        break;
    case KeyUp:
        cursorUp();
        break;
    case KeyPageUp:
        previousPage();
        break;
    case KeyLeft:
        cursorLeft();
        break;
    case KeyRight:
        cursorRight();
        break;
    case KeyEnd:
        lastPage();
        break;
    case KeyDown:
        cursorDown();
        break;
    case KeyPageDown:
        nextPage();
        break;
    default:
        break;
    }
    return Continue;
}

void pollDuringDecode() {
    (void)selectionStep();
}
