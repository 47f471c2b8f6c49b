// Under X11 a full-screen request is a message to the window manager; with
// none running nobody answers, and SDL, believing the window as large as the
// display, drew the screen into a window that had kept its size. So the host
// looks for a window manager first (the _NET_SUPPORTING_WM_CHECK property on
// the root window, which every EWMH window manager keeps) and, without one,
// moves the window over the whole display itself, which X grants at once.
#include "host/sdl_full_screen.h"

#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include "host/sdl_present.h"
#include "host/sdl_window.h"
#include "host/timer_ticks.h"

namespace {} // namespace

bool windowManagerRuns() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdl.getWindowWMInfo(sdlHost.window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return true;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr)
        return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    const auto internAtom = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
    const auto getProperty = reinterpret_cast<GetProperty>(dlsym(xlib, "XGetWindowProperty"));
    const auto free = reinterpret_cast<Free>(dlsym(xlib, "XFree"));
    bool runs = true;
    if (internAtom != nullptr && getProperty != nullptr && free != nullptr) {
        Display* display = info.info.x11.display;
        const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        const Window root = DefaultRootWindow(display);
        runs = getProperty(display, root, check, 0, 1, False, AnyPropertyType, &type, &format,
                           &items, &after, &value) == Success &&
               items > 0;
        if (value != nullptr)
            free(value);
    }
    dlclose(xlib);
    return runs;
}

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
    sdlHost.settleUntilNs = monotonicNs() + FullScreenSettleNs;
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
    sdlHost.settleUntilNs = monotonicNs() + FullScreenSettleNs;
    forgetWindowSize();
}

void toggleFullScreen() {
    if (sdlHost.fullScreen)
        leaveFullScreen();
    else
        enterFullScreen();
}
