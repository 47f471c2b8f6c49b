// Picture sequence and timing.
#pragma once

#include <cstdint>

extern uint16_t waitStart;

int waitBetweenPictures(int start);
void showSelectedPictures();
