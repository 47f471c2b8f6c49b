// The 80 x 25 colour text memory at B800h and the BIOS mode set and cursor
// calls (INT 10h functions 00h and 02h).
#include "platform/text_screen.h"

#include <cstring>

#include "platform/emulated_pc.h"
#include "platform/video_memory.h"

namespace {

constexpr int ScreenCells = TextColumns * TextRows;
// The BIOS data area word holding the number of text columns.
constexpr uint16_t ColumnsWordOffset = 0x4A;

// Cell number of (column, row), or -1 when it lies off the screen.
int cellAt(int column, int row) {
    if (column < 0 || column >= TextColumns || row < 0 || row >= TextRows) {
        return -1;
    }
    return row * TextColumns + column;
}

} // namespace

void blankTextCells(int firstCell, int endCell, uint8_t attribute) {
    for (int cell = firstCell; cell < endCell; ++cell) {
        emulatedPc.text.cells[static_cast<size_t>(cell) * 2] = BlankCharacter;
        emulatedPc.text.cells[static_cast<size_t>(cell) * 2 + 1] = attribute;
    }
}

void setTextMode(uint8_t mode) {
    blankTextCells(0, ScreenCells, LightGreyOnBlack);
    emulatedPc.text.cursorColumn = 0;
    emulatedPc.text.cursorRow = 0;
    emulatedPc.display.mode = mode;
    emulatedPc.display.visibleLines = 400;
    emulatedPc.display.graphics = false;
    emulatedPc.crtc.startAddress = 0;
    emulatedPc.attribute.palette = DefaultPalette;
    emulatedPc.attribute.address = VgaAttribute::PaletteAddressSourceBit;
    emulatedPc.attribute.expectData = false;
    emulatedPc.biosData.bytes[ColumnsWordOffset] = TextColumns;
    emulatedPc.biosData.bytes[ColumnsWordOffset + 1] = 0;
}

void setVideoMode(uint8_t mode) {
    ++emulatedPc.activity.work;
    if (mode != TextMode) {
        setGraphicsMode(mode, mode == 16 ? 350 : 480);
        return;
    }
    setTextMode(mode);
}

void setCursor(int column, int row) {
    ++emulatedPc.activity.work;
    emulatedPc.text.cursorColumn =
        column < 0 ? 0 : (column >= TextColumns ? TextColumns - 1 : column);
    emulatedPc.text.cursorRow = row < 0 ? 0 : (row > HiddenCursorRow ? HiddenCursorRow : row);
}

void putTextAt(const char* text, uint8_t attribute, int column, int row) {
    ++emulatedPc.activity.work;
    int cell = cellAt(column, row);
    if (cell < 0 || text == nullptr) {
        return;
    }
    // Like a string move into B800h: the text runs on into the next rows.
    for (; *text != '\0' && cell < ScreenCells; ++text, ++cell) {
        emulatedPc.text.cells[static_cast<size_t>(cell) * 2] = static_cast<uint8_t>(*text);
        emulatedPc.text.cells[static_cast<size_t>(cell) * 2 + 1] = attribute;
    }
}

void clearToLineEnd(uint8_t attribute, int column, int row) {
    ++emulatedPc.activity.work;
    int cell = cellAt(column, row);
    if (cell < 0) {
        return;
    }
    blankTextCells(cell, (row + 1) * TextColumns, attribute);
}

void setAttributeRun(uint8_t attribute, int count, int column, int row) {
    ++emulatedPc.activity.work;
    int cell = cellAt(column, row);
    if (cell < 0) {
        return;
    }
    for (; count > 0 && cell < ScreenCells; --count, ++cell) {
        emulatedPc.text.cells[static_cast<size_t>(cell) * 2 + 1] = attribute;
    }
}
