// A colour table's entries mapped onto the nearest of the sixteen palette
// registers at once, the registers' channel levels worked out once a table.
#pragma once

#include <cstdint>

// ColourIndexMap[i] = nearestRegister of entry i, for entries first to
// count - 1 of the table (3 bytes an entry): the same register each way,
// the first of equals.
void mapNearestRegisters(const uint8_t* table, uint16_t first, uint16_t count);
