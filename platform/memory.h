// The DOS conventional-memory pool (INT 21h fn 48h) and the process exit
// (fn 4Ch through the run-time exit).
#pragma once

#include <cstdint>

// fn 48h: a block of paragraphs x 16 bytes from the conventional-memory pool,
// or nullptr when the pool cannot give it. Blocks are never given back.
uint8_t* allocateParagraphs(uint16_t paragraphs);

// fn 4Ch through the run-time exit: output flushed, the process ends.
[[noreturn]] void exitProgram(int code);

// Power-on step: sets the pool to kib KiB (the program's part already taken).
void resetMemoryPool(uint32_t kib);
