// The DOS file handle: the services of dos_files.h give it out, and the
// emulated PC's record keeps it in its text streams.
#pragma once

#include <cstdint>

using DosHandle = int16_t;
constexpr DosHandle NoHandle = -1;
