// The dithered double-size presentation: a fixed palette and 2 x 2 patterns.
#pragma once

#include <cstdint>

// pattern of each colour index: bits 0-3 top-left, 4-7 bottom-left,
// 8-11 top-right, 12-15 bottom-right
extern uint16_t PixelPatternTable[256];

uint8_t ditherLevel(uint8_t value);
void fillDitherPatterns(const uint8_t* table, uint16_t count);
// Every index a 2 x 2 block of its own colour (below 16): the table as it
// stands until a dithered picture fills it. Once, at start-up.
void initPatternTable();
