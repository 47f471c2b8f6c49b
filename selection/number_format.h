// Fixed-width number texts of the list screen: sizes, dates and times.
#pragma once

#include <cstdint>

// Exactly width (0-255) characters, no terminator: leading zeros become fill,
// a value with more than width digits becomes width "$" characters.
void formatNumber(uint32_t value, char* destination, int width, char fill);
void formatSize(int32_t size, char* destination);
void formatDate(uint16_t date, char* destination);
void formatTime(uint16_t time, char* destination);
