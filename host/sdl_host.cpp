// The window host: starts SDL, keeps the BIOS clock on real time, turns window
// events into keys and shift flags, and presents the screen from inside the
// program's own polls, so the one thread of the program drives everything.
#include "host/sdl_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/ending_signals.h"
#include "host/sdl_full_screen.h"
#include "host/sdl_key_table.h"
#include "host/sdl_present.h"
#include "host/sdl_screenshot.h"
#include "host/sdl_title.h"
#include "host/sdl_window.h"
#include "host/sdl_x11.h"
#include "host/timer_ticks.h"
#include "host/typed_text.h"
#include "platform/emulated_pc.h"
#include "platform/font.h"
#include "platform/host_hooks.h"
#include "platform/keyboard.h"
#include "platform/memory.h"

namespace {

constexpr int DefaultWidth = 640;
constexpr int DefaultHeight = 480;
constexpr int LargestScale = 16;
// After this long of steady work (a decode, not the answer to a key) frames
// keep to FrameBudgetShare.
constexpr uint64_t SteadyWorkNs = 100'000'000;
// The longest wait in SDL's own event wait (not under X), which does not end
// at a signal.
constexpr uint64_t SignalLookNs = 100'000'000;

// The program has something new to see (a tick, a key, a shift key, an
// event): the host sleeps again only once it has polled IdleAfterPolls
// times since, so that it always gets to look.
void noteNewInput() {
    sdlHost.pollsSinceWork = 0;
}

void updateClock(uint64_t nowNs) {
    if (nowNs < sdlHost.nextTickNs)
        return;
    noteNewInput();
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

// Keys whose character comes from the user's layout, as text input: those
// that type a printable character on the US keyboard, and those it does not
// have (the key beside the left shift on ISO keyboards); not the keypad,
// whose digits are the keypad's codes, as on a PC.
bool typesText(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_KP_DIVIDE && code <= SDL_SCANCODE_KP_PERIOD)
        return false;
    const uint16_t plain = biosKeyCode(code, KMOD_NONE);
    const auto character = static_cast<uint8_t>(plain);
    return plain == 0 || (character >= 0x20 && character < 0x7F);
}

// The text input event SDL queues right behind a key's own event, taken out
// of the queue when asked to; false when the key typed no text.
bool textFollows(bool take) {
    SDL_Event next;
    if (sdl.peepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 ||
        next.type != SDL_TEXTINPUT)
        return false;
    if (take)
        sdl.peepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    return true;
}

// Shift keys held past their grace reach the program.
void passPendingShift() {
    noteNewInput();
    emulatedPc.keyboard.shiftState =
        static_cast<uint8_t>(emulatedPc.keyboard.shiftState | sdlHost.pendingShift);
    sdlHost.pendingShift = 0;
}

void showNotice(const std::string& text) {
    sdlHost.notice = text;
    sdlHost.noticeUntilNs = monotonicNs() + NoticeNs;
}

void takeKeyDown(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (const uint8_t bit = shiftBit(code); bit != 0) {
        if (key.repeat != 0 || (emulatedPc.keyboard.shiftState & bit) != 0)
            return;
        if (sdlHost.pendingShift == 0)
            sdlHost.pendingShiftNs = monotonicNs();
        sdlHost.pendingShift = static_cast<uint8_t>(sdlHost.pendingShift | bit);
        return;
    }
    if (code == SDL_SCANCODE_F12) {
        // the shift of Shift+F12 is the screenshot's, not a scroll
        sdlHost.pendingShift = 0;
        if (key.repeat == 0)
            showNotice(saveScreenshot((key.keysym.mod & KMOD_SHIFT) != 0));
        return;
    }
    passPendingShift();
    const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    if (enter && (key.keysym.mod & KMOD_ALT) != 0) {
        if (key.repeat == 0)
            toggleFullScreen();
        textFollows(true);
        return;
    }
    // A printable key without Ctrl or the left Alt types what the layout says:
    // its text input follows. The right Alt is AltGr on most layouts, so it
    // counts as Alt only when the key typed no text with it; a key that types
    // nothing at all (a dead key) waits for the composed character.
    if (typesText(code) && (key.keysym.mod & (KMOD_CTRL | KMOD_LALT)) == 0) {
        if (textFollows(false) || (key.keysym.mod & KMOD_RALT) == 0)
            return;
    } else {
        textFollows(true);
    }
    // Auto-repeat reaches the buffer too, as the keyboard's typematic would;
    // a full buffer drops the key, as the BIOS does (with a beep).
    if (const uint16_t bios = biosKeyCode(code, key.keysym.mod); bios != 0)
        pushKey(bios);
}

void takeText(const char* text) {
    for (const uint16_t bios : typedTextCodes(text))
        pushKey(bios);
}

void takeEvent(const SDL_Event& event) {
    noteNewInput();
    switch (event.type) {
    case SDL_QUIT:
        exitProgram(0);
    case SDL_KEYDOWN:
        takeKeyDown(event.key);
        break;
    case SDL_TEXTINPUT:
        takeText(event.text.text);
        break;
    case SDL_KEYUP:
        // a shift let go within its grace never reached the program
        if (const uint8_t bit = shiftBit(event.key.keysym.scancode); bit != 0) {
            sdlHost.pendingShift = static_cast<uint8_t>(sdlHost.pendingShift & ~bit);
            emulatedPc.keyboard.shiftState =
                static_cast<uint8_t>(emulatedPc.keyboard.shiftState & ~bit);
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        forgetTexture();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            forgetWindowSize();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // a shift key let go in another window never reports its release here
            emulatedPc.keyboard.shiftState = 0;
            sdlHost.pendingShift = 0;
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
    // SIGINT, SIGTERM, SIGHUP: the window closed, the code says which
    if (const int signal = pendingEndingSignal(); signal != 0)
        exitProgram(128 + signal);
    SDL_Event event;
    while (sdl.pollEvent(&event) != 0)
        takeEvent(event);
}

// Whether the picture may differ from the last frame looked at: the program
// touched the screen or its registers, or the cursor's phase turned.
bool screenMayHaveChanged(uint64_t nowNs) {
    return sdlHost.redrawNeeded || emulatedPc.activity.work != sdlHost.presentedWork ||
           (cursorShown() && cursorPhaseOn(nowNs) != sdlHost.presentedCursor);
}

// When the blinking cursor next changes its phase.
uint64_t nextCursorPhaseNs(uint64_t nowNs) {
    const uint64_t phases = (nowNs - sdlHost.startNs) / CursorPhaseNs;
    return sdlHost.startNs + (phases + 1) * CursorPhaseNs;
}

// Only when the text differs: a title change is a round trip to the display.
void updateTitle(uint64_t nowNs) {
    if (!sdlHost.notice.empty() && nowNs >= sdlHost.noticeUntilNs)
        sdlHost.notice.clear();
    const std::string noticeTitle = sdlHost.notice.empty() ? "" : "Vistrel - " + sdlHost.notice;
    const std::string& raw = sdlHost.notice.empty() ? currentWindowTitle() : noticeTitle;
    if (raw == sdlHost.rawTitle)
        return;
    sdlHost.rawTitle = raw;
    const std::string title = displayableTitle(raw);
    if (title == sdlHost.title)
        return;
    sdlHost.title = title;
    sdl.setWindowTitle(sdlHost.window, title.c_str());
    setLegacyTitle(latin1Title(title));
}

// Frames at most at the display's rate; while the program works steadily (a
// decode) each look at the screen (rendered, compared, perhaps presented)
// also waits FrameBudgetShare times its cost, so that a slow display costs
// the decoder a small share of its time. A look that found nothing new waits
// a frame interval too.
void lookAtScreen(uint64_t nowNs) {
    updateTitle(nowNs);
    if (!screenMayHaveChanged(nowNs) || nowNs < sdlHost.nextFrameNs)
        return;
    presentFrame(nowNs);
    const uint64_t costNs = monotonicNs() - nowNs;
    uint64_t intervalNs = sdlHost.frameIntervalNs;
    const bool steady = !sdlHost.idle && nowNs - sdlHost.workStartedNs >= SteadyWorkNs;
    if (steady)
        intervalNs = std::max(intervalNs, FrameBudgetShare * costNs);
    sdlHost.nextFrameNs = nowNs + intervalNs;
}

// A change not yet shown, a window still settling on its size: the time of
// the next look at the screen, else never.
uint64_t nextLookNs(uint64_t nowNs) {
    uint64_t dueNs = NeverNs;
    if (screenMayHaveChanged(nowNs) || nowNs < sdlHost.resizeSettleUntilNs)
        dueNs = std::max(sdlHost.nextFrameNs, nowNs + 1);
    if (cursorShown())
        dueNs = std::min(dueNs, nextCursorPhaseNs(nowNs));
    if (!sdlHost.notice.empty())
        dueNs = std::min(dueNs, sdlHost.noticeUntilNs);
    if (sdlHost.pendingShift != 0)
        dueNs = std::min(dueNs, sdlHost.pendingShiftNs + ShiftGraceNs);
    return dueNs;
}

// The clock, the events, a frame when the screen has changed and the frame
// pacing allows one; when the next of them is due.
void answerEventsAndScreen(uint64_t nowNs) {
    updateClock(nowNs);
    if (nowNs >= sdlHost.nextEventsNs) {
        takeEvents();
        sdlHost.nextEventsNs = nowNs + EventIntervalNs;
    }
    if (sdlHost.pendingShift != 0 && nowNs >= sdlHost.pendingShiftNs + ShiftGraceNs)
        passPendingShift();
    lookAtScreen(nowNs);
    const uint64_t lookNs = screenMayHaveChanged(nowNs) ? sdlHost.nextFrameNs : NeverNs;
    sdlHost.nextDueNs = std::min({sdlHost.nextTickNs, sdlHost.nextEventsNs, lookNs});
}

// Blocks until an event comes or host time untilNs (never: for ever): in a
// poll on the display's connection under X, else in SDL's event wait, a
// tenth of a second at a time, so that an ending signal is seen.
void sleepForEvents(uint64_t nowNs, uint64_t untilNs) {
    if (untilNs <= nowNs)
        return;
    sdl.pumpEvents();
    SDL_Event event;
    const bool queued = sdl.peepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
    if (!queued && !waitForX11Events(nowNs, untilNs)) {
        const uint64_t waitNs = std::min(untilNs - nowNs, SignalLookNs);
        if (sdl.waitEventTimeout(&event, static_cast<int>((waitNs + 999'999) / 1'000'000)) != 0)
            takeEvent(event);
    }
    takeEvents();
    // Whatever woke it, the next poll looks at everything, and the program
    // polls IdleAfterPolls times before the next sleep: a wake a little
    // before the tick it was set for must not sleep again in a poll that is
    // not tickCount's, as if the program no longer watched the clock.
    sdlHost.nextDueNs = 0;
    sdlHost.nextEventsNs = 0;
    noteNewInput();
}

// Everything a poll does once something is due.
void serviceHost(uint64_t nowNs) {
    answerEventsAndScreen(nowNs);

    if (emulatedPc.activity.work != sdlHost.seenWork) {
        sdlHost.seenWork = emulatedPc.activity.work;
        sdlHost.workChangedNs = nowNs;
        sdlHost.pollsSinceWork = 0;
        if (sdlHost.idle) {
            sdlHost.idle = false;
            sdlHost.workStartedNs = nowNs;
        }
        return;
    }
    if (nowNs - sdlHost.workChangedNs < IdleAfterNs || sdlHost.pollsSinceWork < IdleAfterPolls)
        return;
    // The program only spins on keyReady, shiftFlags and tickCount (the
    // selection screen, a picture shown, a wait between pictures): sleep
    // until something is due, waking at once for an event. The clock is
    // real, so a program that watches it is woken at the next tick.
    sdlHost.idle = true;
    uint64_t untilNs = nextLookNs(nowNs);
    if (sdlHost.clockRead)
        untilNs = std::min(untilNs, sdlHost.nextTickNs);
    sdlHost.clockRead = false;
    sleepForEvents(nowNs, untilNs);
}

// The decoder polls at every 64-byte refill: a poll with nothing due is one
// count, one read of the coarse clock and two comparisons. The poll that
// completes IdleAfterPolls is served whatever is due, as the host may now
// sleep.
void pollSdl() {
    if (++sdlHost.pollsSinceWork != IdleAfterPolls && coarseMonotonicNs() < sdlHost.nextDueNs)
        return;
    serviceHost(monotonicNs());
}

// tickCount: the same poll, noting that the program watches the clock.
void pollClockSdl() {
    sdlHost.clockRead = true;
    pollSdl();
}

// Long work that does not poll: events and frames, never an idle sleep.
void answerWindowSdl() {
    if (coarseMonotonicNs() < sdlHost.nextDueNs)
        return;
    answerEventsAndScreen(monotonicNs());
}

// readKey with the buffer empty: nothing but a key can end the wait, so the
// host sleeps until an event, the cursor's next phase or a frame still due;
// the clock goes on by itself, nobody looks at it meanwhile.
void waitForKeySdl() {
    while (keyBufferEmpty()) {
        const uint64_t nowNs = monotonicNs();
        answerEventsAndScreen(nowNs);
        if (!keyBufferEmpty())
            return;
        sleepForEvents(nowNs, nextLookNs(nowNs));
    }
}

void closeWindow(int) {
    if (sdlHost.screen != nullptr)
        sdl.destroyTexture(sdlHost.screen);
    if (sdlHost.renderer != nullptr)
        sdl.destroyRenderer(sdlHost.renderer);
    if (sdlHost.window != nullptr)
        sdl.destroyWindow(sdlHost.window);
    sdlHost = SdlHost{};
    if (sdl.quit != nullptr)
        sdl.quit();
}

// VISTREL_SCALE: the window's size as a whole multiple of 640 x 480, 1 to
// 16, held to the largest multiple the desktop holds (with one line saying
// so). Unset: that largest multiple. Digits only: no sign, no blanks, no
// fraction.
bool chooseScale(int& scale) {
    int fits = 1;
    SDL_Rect usable{};
    const bool known = sdl.getDisplayUsableBounds(0, &usable) == 0;
    if (known)
        fits = std::max(1, std::min(usable.w / DefaultWidth, usable.h / DefaultHeight));
    const char* text = std::getenv("VISTREL_SCALE");
    if (text == nullptr || *text == '\0') {
        scale = fits;
        return true;
    }
    scale = 0;
    for (const char* at = text; *at != '\0' && scale <= LargestScale; ++at)
        scale = *at >= '0' && *at <= '9' ? scale * 10 + (*at - '0') : LargestScale + 1;
    if (scale < 1 || scale > LargestScale) {
        std::fprintf(stderr,
                     "vistrel: VISTREL_SCALE must be a whole number from 1 to 16, not \"%s\"\n",
                     displayableTitle(text).c_str());
        return false;
    }
    const int width = DefaultWidth * scale;
    const int height = DefaultHeight * scale;
    if (known && (width > usable.w || height > usable.h)) {
        std::fprintf(stderr,
                     "vistrel: VISTREL_SCALE=%s makes a %d x %d window, larger than the %d x %d "
                     "desktop; using %d\n",
                     text, width, height, usable.w, usable.h, fits);
        scale = fits;
    }
    return true;
}

// SDL falls back on its offscreen driver when there is no display, which
// would run the program in a window nobody sees; and Wayland's client library
// complains on standard error when no compositor is there. So the drivers
// tried are the real displays, Wayland only where one runs, unless the user
// chose with SDL_VIDEODRIVER.
bool openDisplay() {
    std::string error;
    if (!loadSdlLibrary(error)) {
        std::fprintf(stderr,
                     "vistrel: cannot load SDL2 for the window (%s); run with "
                     "VISTREL_HOST=headless to run without one\n",
                     error.c_str());
        return false;
    }
    // The host handles the ending signals itself (host/ending_signals): SDL's
    // own handlers would make them a close of the window, with exit code 0.
    sdl.setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        sdl.setHint(SDL_HINT_VIDEODRIVER,
                    wayland != nullptr && *wayland != '\0' ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
    }
    if (sdl.init(SDL_INIT_VIDEO) == 0)
        return true;
    std::fprintf(stderr,
                 "vistrel: no display to open a window on; run with VISTREL_HOST=headless to run "
                 "without one\n");
    sdl.quit();
    return false;
}

bool failWithoutWindow() {
    std::fprintf(stderr,
                 "vistrel: cannot open a window (%s); run with VISTREL_HOST=headless instead\n",
                 sdl.getError());
    closeWindow(0);
    return false;
}

} // namespace

bool startSdlHost() {
    if (!openDisplay())
        return false;
    int scale = 1;
    // loadConsoleFont says itself what is wrong with the font file
    if (!chooseScale(scale) || !loadConsoleFont()) {
        closeWindow(0);
        return false;
    }
    const char* full = std::getenv("VISTREL_FULLSCREEN");
    const bool fullScreen = full != nullptr && std::strcmp(full, "1") == 0;
    // Hidden until the renderer is chosen. Made for OpenGL from the start:
    // SDL would remake the window for an OpenGL renderer otherwise, and the
    // software renderer draws into such a window as well. Full screen comes
    // after: leaving it returns to this window.
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    const int width = DefaultWidth * scale;
    const int height = DefaultHeight * scale;
    sdlHost.window = sdl.createWindow("Vistrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      width, height, flags | SDL_WINDOW_OPENGL);
    if (sdlHost.window == nullptr)
        sdlHost.window = sdl.createWindow("Vistrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, flags);
    if (sdlHost.window == nullptr)
        return failWithoutWindow();
    // Without a window manager, before the renderer: one made for the
    // window's first size would go on drawing at that size when the host
    // itself resizes the window. A window manager is asked once the window
    // shows, as for Alt+Enter, and SDL hears its answer as a resize.
    if (fullScreen && !windowManagerRuns())
        enterFullScreen();
    if (!createRenderer())
        return failWithoutWindow();
    clearWindowOnResize();
    SDL_DisplayMode mode{};
    if (sdl.getWindowDisplayMode(sdlHost.window, &mode) == 0 && mode.refresh_rate > 0)
        sdlHost.frameIntervalNs = NanosecondsPerSecond / static_cast<uint64_t>(mode.refresh_rate);
    sdl.showWindow(sdlHost.window);
    keepFullScreenPlace();
    if (fullScreen)
        enterFullScreen();
    // Printable characters come as the user's layout types them.
    sdl.startTextInput();
    prepareColours();

    sdlHost.startNs = monotonicNs();
    emulatedPc.clock.ticks = 0;
    emulatedPc.clock.subTicks = 0;
    sdlHost.nextTickNs = sdlHost.startNs + tickStartNs(1);
    sdlHost.nextEventsNs = sdlHost.startNs;
    sdlHost.nextFrameNs = sdlHost.startNs;
    sdlHost.nextDueNs = sdlHost.startNs;
    sdlHost.workChangedNs = sdlHost.startNs;
    sdlHost.workStartedNs = sdlHost.startNs;

    hostHooks.poll = pollSdl;
    hostHooks.clockPoll = pollClockSdl;
    hostHooks.waitForKey = waitForKeySdl;
    hostHooks.programExit = closeWindow;
    hostHooks.fileOpened = noteFileOpened;
    hostHooks.directorySearched = noteDirectorySearched;
    hostHooks.paletteLoaded = notePaletteLoaded;
    hostHooks.answerWindow = answerWindowSdl;
    return true;
}
