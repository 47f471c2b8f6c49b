// DOS file handles (INT 21h fn 3Dh, 3Fh, 3Eh), read-only, over host files or
// bytes in memory, and the run-time's text streams in mode "rt" over them.
#pragma once

#include <cstdint>

#include "platform/dos_handle.h"

// fn 3Dh, read access. Returns NoHandle on failure.
DosHandle openFile(const char* path);
// fn 3Fh: bytes read (0 at end of file), or -1 on a read error or a bad handle.
int32_t readFile(DosHandle handle, uint8_t* buffer, uint16_t count);
// fn 3Eh. Closing NoHandle does nothing.
void closeFile(DosHandle handle);

// Text stream reading, mode "rt" (CR LF read as LF).
using TextStream = int16_t;
constexpr TextStream NoStream = -1;
TextStream openTextStream(const char* path);
// fgets: at most limit - 1 characters, up to and including the LF; false at end of file.
bool readTextLine(TextStream stream, char* buffer, int limit);
void rewindTextStream(TextStream stream);
void closeTextStream(TextStream stream);

// A read-only DOS handle over bytes already in memory (benchmarks, fuzzing):
// reads behave as for a host file of that content. The bytes must outlive it.
DosHandle openMemoryFile(const uint8_t* bytes, uint32_t size);

// Power-on step: closes every DOS handle, text stream and search slot.
void closeAllFiles();
