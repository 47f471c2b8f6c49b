// The program's entry flow.
#pragma once

#include "raster/presentation.h"

int reserveBuffers(DisplayMode mode);
// Columns of 22 rows the compressed list needs for count entries, at most 8.
int16_t listColumnsFor(int16_t count);
// The DOS program's main: never returns.
[[noreturn]] void runVistrel(int argc, char** argv);
