// The program's entry flow.
#pragma once

#include "shell/settings.h"

int reserveBuffers(DisplayMode mode);
// The DOS program's main: never returns.
[[noreturn]] void runVistrel(int argc, char** argv);
