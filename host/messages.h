// The host's own lines on standard error beside the program's messages: the
// program names files by their DOS names on its screen; the host names the
// host file, as the user typed it or sees it, and says what failed.
#pragma once

#include <string>

struct CommandLine;

// The text with everything a terminal would take for a control (C0 and C1
// controls, DEL, bytes that are no UTF-8) shown as '?'.
std::string printable(const std::string& text);

// Installs the hooks through which the host follows the program's messages
// (a picture that failed, no matching files, an unknown option, a list cut
// at 880 entries, a slide file whose pass reaches no picture).
void watchProgramMessages(const CommandLine& line);
