// Under X11 a full-screen request is a message to the window manager; with
// none running nobody answers, and SDL, believing the window as large as the
// display, drew the screen into a window that had kept its size. So the host
// looks for a window manager first (the _NET_SUPPORTING_WM_CHECK property on
// the root window, which every EWMH window manager keeps) and, without one,
// moves the window over the whole display itself, which X grants at once.
#include "host/sdl_full_screen.h"

#include "host/sdl_present.h"
#include "host/sdl_window.h"
#include "host/sdl_x11.h"

namespace {

// The display the window is on, as the area to cover.
bool displayArea(SDL_Rect& area) {
    const int index = sdl.getWindowDisplayIndex(sdlHost.window);
    return sdl.getDisplayBounds(index < 0 ? 0 : index, &area) == 0;
}

void coverDisplay(const SDL_Rect& area) {
    sdl.setWindowPosition(sdlHost.window, area.x, area.y);
    sdl.setWindowSize(sdlHost.window, area.w, area.h);
}

} // namespace

void enterFullScreen() {
    if (sdlHost.fullScreen)
        return;
    sdl.getWindowPosition(sdlHost.window, &sdlHost.windowedX, &sdlHost.windowedY);
    sdl.getWindowSize(sdlHost.window, &sdlHost.windowedWidth, &sdlHost.windowedHeight);
    SDL_Rect display{};
    if (!windowManagerRuns() && displayArea(display)) {
        sdl.setWindowBordered(sdlHost.window, SDL_FALSE);
        coverDisplay(display);
        sdl.raiseWindow(sdlHost.window);
        sdlHost.coveringDisplay = true;
    } else {
        sdl.setWindowFullscreen(sdlHost.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        sdlHost.coveringDisplay = false;
    }
    sdlHost.fullScreen = true;
    forgetWindowSize();
}

void keepFullScreenPlace() {
    SDL_Rect display{};
    if (sdlHost.coveringDisplay && displayArea(display))
        coverDisplay(display);
}

void leaveFullScreen() {
    if (!sdlHost.fullScreen)
        return;
    if (sdlHost.coveringDisplay) {
        sdl.setWindowSize(sdlHost.window, sdlHost.windowedWidth, sdlHost.windowedHeight);
        sdl.setWindowPosition(sdlHost.window, sdlHost.windowedX, sdlHost.windowedY);
        sdl.setWindowBordered(sdlHost.window, SDL_TRUE);
    } else {
        sdl.setWindowFullscreen(sdlHost.window, 0);
    }
    sdlHost.fullScreen = false;
    sdlHost.coveringDisplay = false;
    forgetWindowSize();
}

void toggleFullScreen() {
    if (sdlHost.fullScreen)
        leaveFullScreen();
    else
        enterFullScreen();
}
