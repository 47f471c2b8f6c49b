// The terminal host: the emulated screen in the terminal the program was
// started in (over SSH as well), keys from the terminal's escape sequences,
// the BIOS clock on real time, the screen sent from inside the program's
// own polls.
#pragma once

// Takes the terminal and fills hostHooks; false (after one line on standard
// error) when standard input and output are no terminal, or a setting is wrong.
bool startTerminalHost();
