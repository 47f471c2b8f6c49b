// What the window host asks of X itself, where SDL has no call for it. Xlib
// is the one SDL already loaded; on any other video driver these answer as
// if X had agreed.
#pragma once

#include <cstdint>
#include <string>

// Whether a window manager runs on the window's X display (anything but
// X11 has a compositor that answers full-screen requests).
bool windowManagerRuns();
// Whether the X window has the size SDL believes it has (and draws for).
bool windowHasSdlSize();
// A black background for the window: X then clears what a resize uncovers
// (or keeps from the old size) until the next frame comes, where SDL's
// window has none and shows whatever was left there, the old frame cropped.
void clearWindowOnResize();
// Waits until the X connection has something to read, host time untilNs
// (NeverNs: no limit) or an ending signal, whichever comes first; false
// when the window is not on X, and nothing was waited for. SDL's own event
// wait would go on through a signal.
bool waitForX11Events(uint64_t nowNs, uint64_t untilNs);
// The legacy WM_NAME property as Latin-1 text (STRING), for window managers
// and tools that read no UTF-8 _NET_WM_NAME.
void setLegacyTitle(const std::string& latin1);
