// The keyboard side of the selection screen.
#pragma once

#include <cstdint>

#include "selection/catalogue.h"
#include "shell/settings.h"

extern int16_t selectionStarted;
extern uint16_t selectionCounter;
extern int16_t showRequested;

StepResult selectionStep();
void sortCatalogue(SortOrder order);
