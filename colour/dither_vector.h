// The DitherTable indexes of a dithered picture's colour table eight colours
// a step, with AVX2, for machines that have it (asked once, at run time).
// The patterns are then looked up one load each.
#pragma once

#include <cstdint>

// Whether this build holds the AVX2 code. Whether the machine runs it is
// asked by code built without it (patternFillAvailable), so that nothing
// built with it runs before the answer.
bool patternFillAvx2Built();

// For the first colours of table (3 bytes each) of the count it holds
// (1-256), eight a step as long as a step's 32-byte load stays inside the
// table: entry i of the PixelPatternTable := the DitherTable index of colour
// i's levels (not yet its pattern), entry i of the ColourIndexMap := i.
// Gives how many colours it did; the rest are left to the caller. Only
// called when patternFillAvailable(PatternFill::Avx2).
uint16_t indexPatternsAvx2(const uint8_t* table, uint16_t count);
