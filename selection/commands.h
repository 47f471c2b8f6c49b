// The keyboard side of the selection screen.
#pragma once

#include <cstdint>

#include "selection/catalogue.h"
#include "shell/settings.h"

// 1 once a first file was selected in this visit, or while the cursor file is viewed
extern int16_t selectionStarted;
// selections made in this visit; its low byte is the next selection number
extern uint16_t selectionCounter;
// 1 when ENTER or F10 came while a selection existed
extern int16_t showRequested;

StepResult selectionStep();
void sortCatalogue(SortOrder order);

// Page and layout commands: each ends on row 1, column 0, screen redrawn.
void firstPage();
void lastPage();
void nextPage();
void previousPage();
// Does nothing at all when the compressed layout is already in use.
void compressedLayout();
void detailedLayout();

// Cursor commands: a move repaints two slots and the status line; a refused
// move touches nothing.
void cursorUp();
void cursorDown();
void cursorLeft();
void cursorRight();

// SPACE on entry cursorIndex; the first selection of a visit decodes ahead
// and returns only when that decode has finished.
void toggleSelection();
// Decodes entry cursorIndex into the PlanarImageBuffer.
void decodeAhead();
// The entry in state AheadDecoding, wherever a sort has moved it, turns green.
void markAheadReady();
// ENTER and F10.
StepResult viewFiles();
