// Scrolling of tall pictures with the shift keys.
#pragma once

#include <cstdint>

extern int16_t scrollPosition;
extern uint16_t lastScrollTick;

// What one call of scrollStep does.
enum ScrollHow : uint8_t {
    ForgetScroll = 0,   // forget the position (the next picture starts at the top); no check
    ScrollOnce = 1,     // one check of the shift keys, at most one step
    ScrollUntilKey = 2, // step as the shift keys ask until a key waits, then forget
};

void scrollStep(ScrollHow how);
void setStartLine(int16_t line);
