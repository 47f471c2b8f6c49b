// A colour table's entries mapped onto the sixteen palette registers at
// once: registers taken for the first sixteen EGA colours met, then the
// nearest of them for the rest, the registers' channel levels worked out
// once a table.
#pragma once

#include <cstdint>

// How the distances to the sixteen registers are worked out: one register
// at a time, eight registers at a time with SSE2 (every x86-64), or
// thirty-two colours at a time against each register with AVX-512 where the
// machine has it. Every way gives the same registers; the tests run each
// the machine has.
enum class DistanceSearch : uint8_t { Portable, Sse2, Avx512 };

bool distanceSearchAvailable(DistanceSearch search);
// The fastest way this machine has, asked once.
DistanceSearch fastestDistanceSearch();

// ColourIndexMap[i] = nearestRegister of entry i, for entries first to
// count - 1 of the table (3 bytes an entry): the same register each way,
// the first of equals.
void mapNearestRegisters(const uint8_t* table, uint16_t first, uint16_t count,
                         DistanceSearch search = fastestDistanceSearch());

// The whole mapping of a table that is not dithered, as assignRegister entry
// by entry while registersUsed is below 16 and nearestRegister after:
// PaletteRegisters, registersUsed and ColourIndexMap entries 0 to count - 1.
// The AVX-512 way takes registers 32 entries a step too; the others one at
// a time.
void mapOntoRegisters(const uint8_t* table, uint16_t count,
                      DistanceSearch search = fastestDistanceSearch());
