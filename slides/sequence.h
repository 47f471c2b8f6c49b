// Picture sequence and timing.
#pragma once

#include <cstdint>

// tick at which the picture on screen began its time
extern uint16_t waitStart;

// With start, only begins the next picture's time; else first waits out the
// delay (or, manual, a key): true when ESC ended the wait.
bool waitBetweenPictures(bool start);
void showSelectedPictures();
