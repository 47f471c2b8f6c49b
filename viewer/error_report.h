// Decode messages on the text screen, the return to text mode, and the exit notice.
#pragma once

#include "gif/decoder.h"

// reportDecodeError's force: without it a result is shown only when nothing of
// the picture was drawn (the caller shows the picture first, then forces).
constexpr bool NotForced = false;
constexpr bool Forced = true;

// 0 nothing shown; -1 shown and a key other than ESC pressed; ESC ends the program.
int reportDecodeError(DecodeResult result, const char* name, bool force);
[[noreturn]] void exitWithNotice();
// Text mode, and the DecodeFlags that the next decode needs after it.
void enterTextMode();
// A picture decoded onto the screen: a message at once when nothing was drawn,
// else the picture stays (and scrolls) until a key, then any message follows.
void viewThenReport(DecodeResult result, const char* name);
