// The window host: starts SDL, keeps the BIOS clock on real time, turns window
// events into keys and shift flags, and presents the screen from inside the
// program's own polls, so the one thread of the program drives everything.
#include "host/sdl_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/hosts.h"
#include "host/sdl_clock.h"
#include "host/sdl_keys.h"
#include "platform/font.h"
#include "platform/host_hooks.h"
#include "platform/system_services.h"

SdlHost sdlHost;

namespace {

constexpr int DefaultWidth = 640;
constexpr int DefaultHeight = 480;
constexpr double LargestScale = 16.0;
// How long a wait for a key may sleep before it looks at the clock again.
constexpr uint64_t LongestWaitNs = 100'000'000;

constexpr uint64_t NeverNs = ~uint64_t{0};

void updateClock(uint64_t nowNs) {
    if (nowNs < sdlHost.nextTickNs)
        return;
    const uint64_t elapsed = nowNs - sdlHost.startNs;
    const uint64_t ticks = ticksAt(elapsed);
    emulatedPc.clock.ticks = static_cast<uint32_t>(ticks);
    emulatedPc.clock.subTicks = subTicksAt(elapsed);
    sdlHost.nextTickNs = sdlHost.startNs + tickStartNs(ticks + 1);
}

uint8_t shiftBit(SDL_Scancode key) {
    if (key == SDL_SCANCODE_LSHIFT)
        return LeftShiftDown;
    if (key == SDL_SCANCODE_RSHIFT)
        return RightShiftDown;
    return 0;
}

void toggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(sdlHost.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(sdlHost.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    forgetWindowSize();
}

void takeKeyDown(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (const uint8_t bit = shiftBit(code); bit != 0) {
        emulatedPc.keyboard.shiftState = static_cast<uint8_t>(emulatedPc.keyboard.shiftState | bit);
        return;
    }
    if (code == SDL_SCANCODE_F12) {
        if (key.repeat == 0)
            saveScreenshot();
        return;
    }
    const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    if (enter && (key.keysym.mod & KMOD_ALT) != 0) {
        if (key.repeat == 0)
            toggleFullScreen();
        return;
    }
    // Auto-repeat reaches the buffer too, as the keyboard's typematic would;
    // a full buffer drops the key, as the BIOS does (with a beep).
    if (const uint16_t bios = biosKeyCode(code, key.keysym.mod); bios != 0)
        pushKey(bios);
}

void takeEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        exitProgram(0);
    case SDL_KEYDOWN:
        takeKeyDown(event.key);
        break;
    case SDL_KEYUP:
        if (const uint8_t bit = shiftBit(event.key.keysym.scancode); bit != 0)
            emulatedPc.keyboard.shiftState =
                static_cast<uint8_t>(emulatedPc.keyboard.shiftState & ~bit);
        break;
    case SDL_RENDER_TARGETS_RESET:
        // the magnified copy lost its pixels; the next frame draws it anew
        sdlHost.redrawNeeded = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            forgetWindowSize();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // a shift key let go in another window never reports its release here
            emulatedPc.keyboard.shiftState = 0;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
            sdlHost.redrawNeeded = true;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void takeEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        takeEvent(event);
}

bool screenChanged(uint64_t nowNs) {
    if (sdlHost.redrawNeeded || emulatedPc.activity.work != sdlHost.presentedWork ||
        emulatedPc.text.cursorColumn != sdlHost.presentedCursorColumn ||
        emulatedPc.text.cursorRow != sdlHost.presentedCursorRow)
        return true;
    return !emulatedPc.display.graphics && cursorPhaseOn(nowNs) != sdlHost.presentedCursor;
}

// When the blinking cursor next changes its phase.
uint64_t nextCursorPhaseNs(uint64_t nowNs) {
    const uint64_t phases = (nowNs - sdlHost.startNs) / CursorPhaseNs;
    return sdlHost.startNs + (phases + 1) * CursorPhaseNs;
}

// Waits for a window event until host time untilNs at the latest.
void sleepForEvents(uint64_t nowNs, uint64_t untilNs) {
    if (untilNs <= nowNs)
        return;
    const uint64_t ms = (untilNs - nowNs + 999'999) / 1'000'000;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0) {
        takeEvent(event);
        takeEvents();
    }
}

// Everything a poll does once something is due: the clock, the events, a
// frame when the screen has changed and the frame budget allows one.
void serviceHost(uint64_t nowNs) {
    updateClock(nowNs);
    if (nowNs >= sdlHost.nextEventsNs) {
        takeEvents();
        sdlHost.nextEventsNs = nowNs + EventIntervalNs;
    }
    const bool changed = screenChanged(nowNs);
    if (changed && nowNs >= sdlHost.nextFrameNs)
        presentFrame(nowNs);
    const bool waiting = changed && sdlHost.nextFrameNs > nowNs;
    sdlHost.nextDueNs = std::min(
        {sdlHost.nextTickNs, sdlHost.nextEventsNs, waiting ? sdlHost.nextFrameNs : NeverNs});

    if (emulatedPc.activity.work != sdlHost.seenWork) {
        sdlHost.seenWork = emulatedPc.activity.work;
        sdlHost.workChangedNs = nowNs;
    } else if (nowNs - sdlHost.workChangedNs >= IdleAfterNs) {
        // The program only spins on keyReady, shiftFlags and tickCount (the
        // selection screen, a wait between pictures): sleep until something
        // is due instead of burning a core, waking at once for a key.
        sleepForEvents(nowNs, std::min(sdlHost.nextDueNs, nowNs + IdleSleepNs));
        sdlHost.nextDueNs = 0;
    }
}

// The decoder polls at every 64-byte refill: a poll with nothing due is one
// read of the coarse clock and one comparison.
void pollSdl() {
    if (coarseMonotonicNs() < sdlHost.nextDueNs)
        return;
    serviceHost(monotonicNs());
}

void waitForKeySdl() {
    while (keyBufferEmpty()) {
        const uint64_t nowNs = monotonicNs();
        serviceHost(nowNs);
        if (!keyBufferEmpty())
            return;
        uint64_t untilNs = std::min(sdlHost.nextTickNs, nowNs + LongestWaitNs);
        if (!emulatedPc.display.graphics)
            untilNs = std::min(untilNs, nextCursorPhaseNs(nowNs));
        if (screenChanged(nowNs))
            untilNs = std::min(untilNs, sdlHost.nextFrameNs);
        sleepForEvents(nowNs, untilNs);
    }
}

void closeWindow(int) {
    if (sdlHost.magnified != nullptr)
        SDL_DestroyTexture(sdlHost.magnified);
    if (sdlHost.screen != nullptr)
        SDL_DestroyTexture(sdlHost.screen);
    if (sdlHost.renderer != nullptr)
        SDL_DestroyRenderer(sdlHost.renderer);
    if (sdlHost.window != nullptr)
        SDL_DestroyWindow(sdlHost.window);
    sdlHost = SdlHost{};
    SDL_Quit();
}

// "Vistrel - C:\GIF\ROSE.GIF": the program and the file it reads.
void nameWindow(const char* path) {
    static char title[320];
    std::snprintf(title, sizeof title, "Vistrel - %s", path);
    SDL_SetWindowTitle(sdlHost.window, title);
}

// VISTREL_SCALE: the window's size as a multiple of 640 x 480, 1 to 16. Unset:
// the largest whole multiple that fits the desktop.
bool chooseScale(double& scale) {
    const char* text = std::getenv("VISTREL_SCALE");
    if (text != nullptr && *text != '\0') {
        char* end = nullptr;
        scale = std::strtod(text, &end);
        if (*end != '\0' || !(scale >= 1.0 && scale <= LargestScale)) {
            std::fprintf(
                stderr, "vistrel: VISTREL_SCALE must be a number from 1 to 16, not \"%s\"\n", text);
            return false;
        }
        return true;
    }
    scale = 1.0;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const int fits = std::min(usable.w / DefaultWidth, usable.h / DefaultHeight);
        scale = std::max(1, fits);
    }
    return true;
}

// SDL falls back on its offscreen driver when there is no display, which
// would run the program in a window nobody sees; and Wayland's client library
// complains on standard error when no compositor is there. So the drivers
// tried are the real displays, Wayland only where one runs, unless the user
// chose with SDL_VIDEODRIVER.
bool openDisplay() {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        SDL_SetHint(SDL_HINT_VIDEODRIVER,
                    wayland != nullptr && *wayland != '\0' ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
    }
    if (SDL_Init(SDL_INIT_VIDEO) == 0)
        return true;
    std::fprintf(stderr,
                 "vistrel: no display to open a window on; run with VISTREL_HOST=headless to run "
                 "without one\n");
    SDL_Quit();
    return false;
}

bool failWithoutWindow() {
    std::fprintf(stderr,
                 "vistrel: cannot open a window (%s); run with VISTREL_HOST=headless instead\n",
                 SDL_GetError());
    closeWindow(0);
    return false;
}

} // namespace

bool startSdlHost() {
    if (!openDisplay())
        return false;
    double scale = 1.0;
    // loadConsoleFont says itself what is wrong with the font file
    if (!chooseScale(scale) || !loadConsoleFont()) {
        closeWindow(0);
        return false;
    }
    const char* full = std::getenv("VISTREL_FULLSCREEN");
    const bool fullScreen = full != nullptr && std::strcmp(full, "1") == 0;
    // Hidden until the renderer is made: SDL may remake the window for it.
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    sdlHost.window = SDL_CreateWindow("Vistrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      static_cast<int>(DefaultWidth * scale + 0.5),
                                      static_cast<int>(DefaultHeight * scale + 0.5), flags);
    if (sdlHost.window == nullptr)
        return failWithoutWindow();
    // No vsync: a present must never hold the decoder up for a frame's time.
    sdlHost.renderer = SDL_CreateRenderer(sdlHost.window, -1, 0);
    if (sdlHost.renderer == nullptr)
        return failWithoutWindow();
    sdlHost.screen = SDL_CreateTexture(sdlHost.renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, DefaultWidth, DefaultHeight);
    if (sdlHost.screen == nullptr)
        return failWithoutWindow();
    SDL_SetTextureScaleMode(sdlHost.screen, SDL_ScaleModeNearest);
    SDL_ShowWindow(sdlHost.window);
    // Keys come as scancodes; no input method may swallow them.
    SDL_StopTextInput();
    prepareColours();

    sdlHost.startNs = monotonicNs();
    emulatedPc.clock.ticks = 0;
    emulatedPc.clock.subTicks = 0;
    sdlHost.nextTickNs = sdlHost.startNs + tickStartNs(1);
    sdlHost.nextEventsNs = sdlHost.startNs;
    sdlHost.nextFrameNs = sdlHost.startNs;
    sdlHost.nextDueNs = sdlHost.startNs;
    sdlHost.workChangedNs = sdlHost.startNs;

    hostHooks.poll = pollSdl;
    hostHooks.waitForKey = waitForKeySdl;
    hostHooks.programExit = closeWindow;
    hostHooks.fileOpened = nameWindow;
    return true;
}
