// Slide files: scripted repeating shows.
#pragma once

#include <cstdint>

// steps of the show taken so far: 0, then 1, then 2 for ever
extern uint16_t slideCounter;
// low byte: DecodeFlags of the show's next decode (0x40 first, 0x80, 0xC0 after a message)
extern uint16_t slideFlags;

[[noreturn]] void runSlideFile(const char* argument);
void slideStep(const char* path);

// The first token of a slide-file line, cut at blank, tab, CR, LF and comma;
// the line is changed in place (the token gets its NUL). nullptr when the line
// holds only separators.
char* firstSlideToken(char* line);
// The number after "-d": optional sign, digits up to the first non-digit, no
// digits giving 0; held to the range of delaySeconds (-32,768 to 32,767).
int16_t slideDelaySeconds(const char* number);
