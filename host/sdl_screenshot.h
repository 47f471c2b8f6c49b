// Screenshots of the window host.
#pragma once

// F12: the emulated screen at its own size as vistrel-NNNN.png in the current
// directory, never over an existing file; with windowView (Shift+F12) the
// window's 4:3 view at its whole-number scale. Says on standard error what it did.
void saveScreenshot(bool windowView);
