// Presenting the emulated screen in the window, scaled as a monitor would.
#pragma once

#include <cstdint>

#include "platform/render.h"

// The displayed picture, rendered by renderDisplay for every frame.
extern DisplayFrame sdlFrame;

// Fills the EGA colour to ARGB table from egaToRgb.
void prepareColours();
// Makes sdlHost.renderer: SDL's choice where SDL_RENDER_DRIVER names one,
// else the cheaper per frame of SDL's first renderer and its software one.
bool createRenderer();
// Whether the text cursor is in its visible phase at host time now.
bool cursorPhaseOn(uint64_t nowNs);
// Whether the screen shows a text cursor at all (text mode, cursor on the screen).
bool cursorShown();
// Renders the emulated screen and, when its picture changed (or the window
// needs it), shows it in the window; false when nothing was presented.
bool presentFrame(uint64_t nowNs);
// The window changed its size or full screen: the next frame is drawn for
// the new size, and only once the window has it.
void forgetWindowSize();
// The renderer lost its textures' pixels: the next frame fills them anew.
void forgetTexture();
