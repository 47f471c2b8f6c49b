// The patterns of a dithered picture's colour table sixteen colours a step,
// with AVX-512, for machines that have it (asked once, at run time).
#pragma once

#include <cstdint>

// Whether this build holds the AVX-512 code. Whether the machine runs it is
// asked by code built without it (patternFillAvailable), so that nothing
// built with it runs before the answer.
bool patternFillAvx512Built();

// For the count colours of table (3 bytes each, 1-256 of them): entry i of
// the PixelPatternTable := the DitherTable index of colour i's levels (not
// yet its pattern) and entry i of the ColourIndexMap := i. Nothing beyond
// the count colours is read or written. Only called when
// patternFillAvailable(PatternFill::Avx512).
void fillPatternsAvx512(const uint8_t* table, uint16_t count);
