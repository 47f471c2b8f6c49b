// Full screen for the window host: the 4:3 area in the middle of the display,
// with a window manager (which is asked for it) or without one (the window
// then covers the display itself), and back to the window it was.
#pragma once

// Alt+Enter: full screen, or back.
void toggleFullScreen();
void enterFullScreen();
void leaveFullScreen();
// Once the window is first shown: SDL places a new window where it was
// created, so a window that covers the display is moved back over it.
void keepFullScreenPlace();
