// Presenting the emulated screen in the window, scaled as a monitor would.
#pragma once

#include <cstdint>

#include "platform/render.h"

// The displayed picture, rendered by renderDisplay for every frame.
extern DisplayFrame sdlFrame;

// Fills the EGA colour to ARGB table from egaToRgb.
void prepareColours();
// Whether the text cursor is in its visible phase at host time now.
bool cursorPhaseOn(uint64_t nowNs);
// Renders the emulated screen and shows it in the window, scaled as a monitor would.
void presentFrame(uint64_t nowNs);
// Drops the magnified texture so that the next frame makes one of the new size.
void forgetWindowSize();
