// X requests of the window host, through the Xlib that SDL opened: the
// window manager's presence (the _NET_SUPPORTING_WM_CHECK property on the
// root window, which every EWMH window manager keeps), the window's real
// size, and the legacy title property.
#include "host/sdl_x11.h"

#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>

#include <csignal>
#include <ctime>

#include "host/ending_signals.h"
#include "host/sdl_window.h"

namespace {

struct XFunctions {
    bool loaded = false;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    int (*getProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                       unsigned long*, unsigned char**) = nullptr;
    int (*free)(void*) = nullptr;
    Status (*getGeometry)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                          unsigned*) = nullptr;
    int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*,
                          int) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*setBackground)(Display*, Window, unsigned long) = nullptr;
    int (*connectionNumber)(Display*) = nullptr;
    int (*eventsQueued)(Display*, int) = nullptr;
};
XFunctions xlib;

// The X display and window, or false under any other video driver.
bool x11Window(Display*& display, Window& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlHost.window == nullptr || sdl.getWindowWMInfo(sdlHost.window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    if (!xlib.loaded) {
        // already loaded by SDL: RTLD_NOLOAD opens nothing new
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr)
            return false;
        xlib.internAtom =
            reinterpret_cast<decltype(xlib.internAtom)>(dlsym(library, "XInternAtom"));
        xlib.getProperty =
            reinterpret_cast<decltype(xlib.getProperty)>(dlsym(library, "XGetWindowProperty"));
        xlib.free = reinterpret_cast<decltype(xlib.free)>(dlsym(library, "XFree"));
        xlib.getGeometry =
            reinterpret_cast<decltype(xlib.getGeometry)>(dlsym(library, "XGetGeometry"));
        xlib.changeProperty =
            reinterpret_cast<decltype(xlib.changeProperty)>(dlsym(library, "XChangeProperty"));
        xlib.flush = reinterpret_cast<decltype(xlib.flush)>(dlsym(library, "XFlush"));
        xlib.setBackground =
            reinterpret_cast<decltype(xlib.setBackground)>(dlsym(library, "XSetWindowBackground"));
        xlib.connectionNumber =
            reinterpret_cast<decltype(xlib.connectionNumber)>(dlsym(library, "XConnectionNumber"));
        xlib.eventsQueued =
            reinterpret_cast<decltype(xlib.eventsQueued)>(dlsym(library, "XEventsQueued"));
        xlib.loaded = xlib.internAtom != nullptr && xlib.getProperty != nullptr &&
                      xlib.free != nullptr && xlib.getGeometry != nullptr &&
                      xlib.changeProperty != nullptr && xlib.flush != nullptr &&
                      xlib.setBackground != nullptr && xlib.connectionNumber != nullptr &&
                      xlib.eventsQueued != nullptr;
        // the handle stays open: SDL holds the library for the whole run anyway
        if (!xlib.loaded)
            return false;
    }
    display = info.info.x11.display;
    window = info.info.x11.window;
    return true;
}

} // namespace

bool windowManagerRuns() {
    Display* display = nullptr;
    Window window = 0;
    if (!x11Window(display, window))
        return true;
    const Atom check = xlib.internAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    const Window root = DefaultRootWindow(display);
    const bool runs = xlib.getProperty(display, root, check, 0, 1, False, AnyPropertyType, &type,
                                       &format, &items, &after, &value) == Success &&
                      items > 0;
    if (value != nullptr)
        xlib.free(value);
    return runs;
}

bool windowHasSdlSize() {
    Display* display = nullptr;
    Window window = 0;
    if (!x11Window(display, window))
        return true;
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (xlib.getGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return true;
    int sdlWidth = 0;
    int sdlHeight = 0;
    sdl.getWindowSize(sdlHost.window, &sdlWidth, &sdlHeight);
    return static_cast<int>(width) == sdlWidth && static_cast<int>(height) == sdlHeight;
}

void setLegacyTitle(const std::string& latin1) {
    Display* display = nullptr;
    Window window = 0;
    if (!x11Window(display, window))
        return;
    const Atom name = xlib.internAtom(display, "WM_NAME", False);
    const Atom text = xlib.internAtom(display, "STRING", False);
    xlib.changeProperty(display, window, name, text, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()),
                        static_cast<int>(latin1.size()));
    xlib.flush(display);
}

void clearWindowOnResize() {
    Display* display = nullptr;
    Window window = 0;
    if (!x11Window(display, window))
        return;
    xlib.setBackground(display, window, BlackPixel(display, DefaultScreen(display)));
    xlib.flush(display);
}

bool waitForX11Events(uint64_t nowNs, uint64_t untilNs) {
    Display* display = nullptr;
    Window window = 0;
    if (!x11Window(display, window))
        return false;
    // What SDL has not taken from Xlib's queue yet is there already.
    xlib.flush(display);
    if (xlib.eventsQueued(display, QueuedAlready) > 0)
        return true;
    // The ending signals are held back from the check of the flag to the
    // wait, which lets them in: one that comes in between ends the wait at
    // once instead of being noted only after it.
    const sigset_t ending = endingSignalSet();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ending, &before);
    if (pendingEndingSignal() == 0) {
        pollfd connection{xlib.connectionNumber(display), POLLIN, 0};
        timespec timeout{};
        if (untilNs != NeverNs) {
            const uint64_t waitNs = untilNs > nowNs ? untilNs - nowNs : 0;
            timeout.tv_sec = static_cast<time_t>(waitNs / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(waitNs % 1'000'000'000);
        }
        ppoll(&connection, 1, untilNs == NeverNs ? nullptr : &timeout, &before);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return true;
}
