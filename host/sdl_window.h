// The window host's state: one process-wide record of what the SDL window
// shows and when it next has work to do, and the timing the host keeps. Every
// piece of the window host reads and writes it.
#pragma once

#include "host/sdl_library.h"

#include <cstdint>
#include <string>

// How often the host looks at window events while the program runs.
constexpr uint64_t EventIntervalNs = 4'000'000;
// The shortest time between two presented frames.
constexpr uint64_t MinFrameIntervalNs = 16'000'000;
// A frame may cost at most 1 / FrameBudgetShare of the program's time: after a
// frame that took t, the next waits at least FrameBudgetShare x t.
constexpr uint64_t FrameBudgetShare = 40;
// The VGA text cursor is on for 8 frames and off for 8 at 70.086 Hz.
constexpr uint64_t CursorPhaseNs = 114'144'000;
// Nothing has changed on the screen or in the files for this long: the program
// only spins on the keyboard and the clock, and the host may sleep in a poll.
constexpr uint64_t IdleAfterNs = 50'000'000;
// The longest sleep of an idle poll.
constexpr uint64_t IdleSleepNs = 10'000'000;
// How long frames go on after a full-screen change: a window manager resizes
// the window when it gets to it, after SDL has already told the renderer the
// new size, and a frame drawn before that is lost at the old size.
constexpr uint64_t FullScreenSettleNs = 1'000'000'000;

struct SdlHost {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // the emulated screen at its own size, ARGB, 640 x 350, 400 or 480 used
    SDL_Texture* screen = nullptr;
    // the screen magnified by whole numbers, then smoothed onto the window;
    // null when the renderer has no target textures
    SDL_Texture* magnified = nullptr;

    // host time of power-on; the BIOS clock counts from there
    uint64_t startNs = 0;
    // the next host time at which a poll has anything to do (the minimum of the three below)
    uint64_t nextDueNs = 0;
    // when the BIOS tick counter next grows
    uint64_t nextTickNs = 0;
    // when window events are next taken
    uint64_t nextEventsNs = 0;
    // when a changed screen may next be presented
    uint64_t nextFrameNs = 0;

    // frames presented since the window opened (the benchmarks count them)
    uint64_t framesPresented = 0;
    // what the last frame cost, in nanoseconds
    uint64_t lastFrameCostNs = 0;
    // emulatedPc.activity.work when the screen was last presented
    uint64_t presentedWork = ~uint64_t{0};
    // cursor phase and position (column 0-79, row 0-25) of the last presented frame
    bool presentedCursor = false;
    int presentedCursorColumn = -1;
    int presentedCursorRow = -1;
    // the window needs a redraw whatever changed (exposed, resized, mode change)
    bool redrawNeeded = true;
    // emulatedPc.activity.work at the last service, and when it last changed
    uint64_t seenWork = 0;
    uint64_t workChangedNs = 0;

    // full screen now, and whether the host made it itself (no window
    // manager to ask) by covering the display with the window
    bool fullScreen = false;
    bool coveringDisplay = false;
    // frames are drawn until this host time, changed or not (FullScreenSettleNs)
    uint64_t settleUntilNs = 0;
    // where the window was and how large before it went full screen
    int windowedX = 0;
    int windowedY = 0;
    int windowedWidth = 0;
    int windowedHeight = 0;
    // the title last given to the window
    std::string title;
};

extern SdlHost sdlHost;
