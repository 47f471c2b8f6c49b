// The nearest registers of a colour table thirty-two colours a step, with
// AVX-512, for machines that have it (asked once, at run time).
#pragma once

#include <cstdint>

// Whether this build holds the AVX-512 code. Whether the machine runs it is
// asked by code built without it (distanceSearchAvailable), so that nothing
// built with it runs before the answer.
bool distanceSearchAvx512Built();

// ColourIndexMap[i] = the first of the registers nearest entry i, for
// entries first to count - 1 of table (3 bytes an entry), reading no byte
// beyond entry count - 1. registerLevels[k] is register k's channel levels
// 0-3 (red, green, blue: bits 0-1, 2-3, 4-5). Only called when
// distanceSearchAvailable(DistanceSearch::Avx512).
void mapNearestRegistersAvx512(const uint8_t* table, uint16_t first, uint16_t count,
                               const uint8_t* registerLevels);

// The registers' taking of mapOntoRegisters for the first entries of table
// (count of them), 32 a step: until registersUsed reaches 16, each entry's
// EGA colour gets the lowest register holding it or the next register.
// Gives how many entries it mapped. Only called when
// distanceSearchAvailable(DistanceSearch::Avx512).
uint16_t takeRegistersAvx512(const uint8_t* table, uint16_t count);
