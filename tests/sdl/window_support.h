// The window host under a real X server of its own (Xvfb): the program run in
// its window, keys typed through the XTEST extension (xdotool), the window's
// pixels read back (xwd), and the check that they show a headless capture as
// the 4:3 area of the window does.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/headless_run.h"

// An Xvfb on a display number it picked itself (-displayfd), so that parallel
// test runs and a desktop already on :0 never collide.
struct XServer {
    pid_t pid = -1;
    // ":N"
    std::string display;
    // the window manager running on it, -1 for none
    pid_t windowManager = -1;
};
// Empty reason on success; otherwise what is missing (Xvfb, xdotool, xwd).
// screen is Xvfb's WIDTHxHEIGHTxDEPTH.
std::string startXServer(XServer& server, const std::string& screen = "1600x1200x24");
// A small window manager (evilwm) on the server, waited for until it has
// announced itself on the root window. Empty reason on success.
std::string startWindowManager(XServer& server);
// Stops the window manager, if any, then the server.
void stopXServer(XServer& server);
// setxkbmap on the server; false when it failed.
bool setKeyboardLayout(const XServer& server, const std::string& layout);

// The program running in its window.
struct WindowRun {
    pid_t pid = -1;
    std::string display;
    // X id of the program's window, 0 until found
    unsigned long window = 0;
    std::filesystem::path standardError;
    // the exit code, when the program ended before its window showed
    int exitCode = -1;
};
// Starts build/vistrel in workDir with DISPLAY set to display (empty: unset),
// VISTREL_SCALE=1 and env on top, and waits up to 20 s for its window (when a
// display is given). False when no window appeared.
bool launchWindow(WindowRun& run, const std::string& display, const std::filesystem::path& workDir,
                  const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& env = {});
// Waits for the program to end; its exit code, or -1 after seconds (then it is killed).
int waitForExit(WindowRun& run, int seconds);
// Ends a run that is still going (SIGKILL) and reaps it.
void killRun(WindowRun& run);

// xdotool key names ("Down", "space", "Return", "F2", "1"), typed one by one.
void typeKeys(const WindowRun& run, const std::string& keys);
void pressKey(const WindowRun& run, const std::string& key);
void releaseKey(const WindowRun& run, const std::string& key);
// The window manager's close button: WM_DELETE_WINDOW sent to the window.
bool closeWindowAsUser(const WindowRun& run);

std::string windowTitle(const WindowRun& run);
// Waits up to seconds until the title is expected; the last title seen.
std::string waitForTitle(const WindowRun& run, const std::string& expected, int seconds);
// The window's pixels now.
PictureCapture grabWindow(const WindowRun& run);
// The whole screen's pixels now.
PictureCapture grabScreen(const std::string& display);

// An X connection of the test's own, kept open so that grabs come fast
// enough to see every frame of a change (one every 20 ms).
struct XConnection {
    void* display = nullptr;
};
bool openXConnection(XConnection& connection, const std::string& display);
void closeXConnection(XConnection& connection);
// The window's pixels now; empty when it cannot be read (being remade).
// step > 1 reads only every step-th pixel of every step-th line (the rest
// stays black), as compareScreenAreaWithCapture's step looks at them.
PictureCapture grabWindowNow(const XConnection& connection, unsigned long window, int step = 1);
// The raw bytes of an 8-bit text property of the window (WM_NAME,
// _NET_WM_NAME), empty when it has none.
std::string windowProperty(const WindowRun& run, const std::string& name);

// Where the window is on the screen and its inner size, as X has it.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
WindowGeometry windowGeometry(const WindowRun& run);
// Waits up to seconds until the window has this size; its geometry then.
WindowGeometry waitForWindowSize(const WindowRun& run, int width, int height, int seconds);

// What a 4:3 window of 640 x 480 or a whole multiple of it must show for a
// capture at the screen's own size: each column repeated, rows magnified by
// the largest whole number that fits and then smoothed onto the window, so
// each window pixel lies between the two screen rows it is smoothed from
// (and is exactly its row where no smoothing is left). Returns an empty text
// when it does, else where and how it differs. The cursor cell (column, row),
// when given, is left out: its phase is the window's own.
std::string compareWindowWithCapture(const PictureCapture& window, const PictureCapture& capture,
                                     int cursorColumn = -1, int cursorRow = -1);
// What the screen must show when the capture fills the area (left, top,
// width x height) of it: every pixel outside the area black; inside, each
// pixel between the darkest and the brightest of the capture's pixels around
// the place it is scaled from (any smoothing at all). Empty when it does.
// step > 1 looks at every step-th pixel of every step-th line only.
std::string compareScreenAreaWithCapture(const PictureCapture& screen, int left, int top, int width,
                                         int height, const PictureCapture& capture, int step = 1);
// Grabs the window until it shows the capture, up to seconds; the last
// difference when it never does.
std::string waitUntilWindowShows(const WindowRun& run, const PictureCapture& capture, int seconds,
                                 int cursorColumn = -1, int cursorRow = -1);
