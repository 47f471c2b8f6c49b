// Selecting files in the order they are to be shown, the decode ahead of the
// first selection, and viewing the file under the cursor.
#pragma once

#include <cstdint>

#include "selection/commands.h"

// set once a first file was selected in this visit, or while the cursor file is viewed
extern bool selectionStarted;
// selections made in this visit; its low byte is the next selection number
extern uint16_t selectionCounter;
// set when ENTER or F10 came while a selection existed
extern bool showRequested;

// SPACE on entry cursorIndex; the first selection of a visit decodes ahead
// and returns only when that decode has finished.
void toggleSelection();
// Decodes entry cursorIndex into the PlanarImageBuffer.
void decodeAhead();
// The entry in state AheadDecoding, wherever a sort has moved it, turns green.
void markAheadReady();
// ENTER and F10.
StepResult viewFiles();
