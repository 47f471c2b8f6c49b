// The C library's decimal conversion as a 16-bit DOS program sees it.
#pragma once

#include <cstdint>

// White space, an optional sign, then digits up to the first non-digit; no
// digits give 0. The value is taken to its low 16 bits as a signed number:
// it wraps instead of overflowing, so any number of digits stays defined.
int16_t wrappingDecimal(const char* text);
