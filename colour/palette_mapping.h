// From a picture's colour tables to the sixteen palette registers.
#pragma once

#include <cstdint>

// registers 0-15 (EGA colours 0-63) and the border at 16
extern uint8_t PaletteRegisters[17];
// colour index to register (or, dithered, to pattern index)
extern uint8_t ColourIndexMap[256];
// registers handed out in the current decode, 0-16
extern uint16_t registersUsed;

// A dithered picture (a small screen decoded into the buffer, as the decoder
// decides) gets the fixed palette and its patterns instead.
void mapColourTable(const uint8_t* table, uint16_t count, bool dithered);
void setPaletteRegisters();
// Each channel value's bits of the EGA colour nearest it (its nearest level:
// the secondary bit, the primary, or both), a table a channel, so that the
// nearest colour is three loads and two ors wherever a table is mapped.
struct EgaChannelBits {
    uint8_t red[256], green[256], blue[256];
};
extern const EgaChannelBits NearestEgaBits;
inline uint8_t nearestEgaColour(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>(NearestEgaBits.red[red] | NearestEgaBits.green[green] |
                                NearestEgaBits.blue[blue]);
}
void assignRegister(uint16_t index, uint8_t colour);
uint8_t nearestRegister(uint8_t red, uint8_t green, uint8_t blue);
uint16_t egaDistance(uint8_t red, uint8_t green, uint8_t blue, uint8_t colour);
// Moves the background colour into register 0 (once per file, after the
// global table of colourCount entries); a dithered picture, or a background
// index the table does not hold, keeps every register where it is.
void placeBackgroundColour(uint8_t background, uint16_t colourCount, bool dithered);
