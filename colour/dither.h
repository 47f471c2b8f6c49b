// The dithered double-size presentation: a fixed palette and 2 x 2 patterns.
#pragma once

#include <cstdint>

// pattern of each colour index: bits 0-3 top-left, 4-7 bottom-left,
// 8-11 top-right, 12-15 bottom-right
extern uint16_t PixelPatternTable[256];

// How a colour table's patterns are looked up: one colour at a time, or
// their table indexes eight colours a step with AVX2 where the machine has
// it. The patterns are the same either way; the tests run each the machine
// has.
enum class PatternFill : uint8_t { Portable, Avx2 };
bool patternFillAvailable(PatternFill fill);
// The fastest way this machine has, asked once.
PatternFill fastestPatternFill();

uint8_t ditherLevel(uint8_t value);
void fillDitherPatterns(const uint8_t* table, uint16_t count,
                        PatternFill fill = fastestPatternFill());
// Every index a 2 x 2 block of its own colour (below 16): the table as it
// stands until a dithered picture fills it. Once, at start-up.
void initPatternTable();
