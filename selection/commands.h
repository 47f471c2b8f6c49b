// The keyboard side of the selection screen.
#pragma once

#include <cstdint>

#include "selection/sort.h"

// What one step of the selection screen leads to.
enum StepResult : int16_t { ShowSelection = 0, Continue = 1, PictureShown = 2 };

StepResult selectionStep();
// The poll every decode of the program is given (decodePicture's poll): one
// selection step, so the list stays live while the first selected picture is
// decoded ahead, and otherwise one check of the scroll keys.
void pollDuringDecode();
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
