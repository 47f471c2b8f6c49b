// Screenshots of the window host.
#pragma once

#include <string>

// F12: the emulated screen at its own size as vistrel-NNNN.png in the current
// directory, never over an existing file; with windowView (Shift+F12) the
// window's 4:3 view at the size it shows it. Says on standard error what it
// did, and returns the same for the title ("saved vistrel-0001.png").
std::string saveScreenshot(bool windowView);
