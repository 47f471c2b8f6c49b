// Scrolling of tall pictures with the shift keys.
#pragma once

#include <cstdint>

extern int16_t scrollPosition;
extern uint16_t lastScrollTick;

// 0 forget the position; 1 one check and at most one step; 2 step until a key waits.
void scrollStep(int how);
void setStartLine(int16_t line);
