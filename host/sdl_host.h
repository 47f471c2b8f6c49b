// The window host: SDL opened at run time, the BIOS clock on real time, window
// events as keys, the screen presented from inside the program's own polls.
#pragma once

// Opens the window and fills hostHooks; false (after one line on standard
// error) when the window host cannot start.
bool startSdlHost();
