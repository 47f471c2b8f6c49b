// The window host's state: one process-wide record of what the SDL window
// shows and when it next has work to do, and the timing the host keeps. Every
// piece of the window host reads and writes it.
#pragma once

#include "host/sdl_library.h"
#include "platform/render.h"

#include <cstdint>
#include <string>

// How often the host looks at window events while the program works.
constexpr uint64_t EventIntervalNs = 4'000'000;
// The shortest time between two frames where the display does not say its
// rate: about 60 a second.
constexpr uint64_t DefaultFrameIntervalNs = 16'666'667;
// While the program works (a decode), frames may take at most an eighth of
// the time: after a frame that cost t, the next comes FrameBudgetShare x t
// later at the earliest. A frame is skipped, never held back longer than that.
constexpr uint64_t FrameBudgetShare = 8;
// The VGA text cursor is on for 8 frames and off for 8 at 70.086 Hz.
constexpr uint64_t CursorPhaseNs = 114'144'000;
// The program counts as only waiting (spinning on keyReady, shiftFlags and
// tickCount) once it has polled this many times over at least this long
// without reading a file, writing the screen or touching a register; then
// the host sleeps in its polls until something is due.
constexpr uint64_t IdleAfterNs = 8'000'000;
constexpr uint64_t IdleAfterPolls = 1'024;
// How long the window may disagree with SDL about its size after a change of
// size or of full screen (a window manager resizes when it gets to it)
// before frames are drawn whatever it says.
constexpr uint64_t ResizeSettleNs = 1'000'000'000;
// How long the title says what a screenshot did.
constexpr uint64_t NoticeNs = 2'000'000'000;
// A shift key reaches the program once it has been down this long, or at
// once when another key comes with it; the shift of Shift+F12 never does.
constexpr uint64_t ShiftGraceNs = 100'000'000;

constexpr uint64_t NeverNs = ~uint64_t{0};

struct SdlHost {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // SDL's name of the renderer in use ("opengl", "software")
    std::string rendererName;
    // the window's 4:3 view of the emulated screen (window_view.h), ARGB,
    // textureWidth x textureHeight: the area's own size, copied onto it exactly
    SDL_Texture* screen = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    // what the texture holds: the displayed picture it was last filled from;
    // only the rows that differ from it are filled again
    DisplayFrame shownFrame;
    bool textureFilled = false;

    // host time of power-on; the BIOS clock counts from there
    uint64_t startNs = 0;
    // the next host time at which a poll has anything to do
    uint64_t nextDueNs = 0;
    // when the BIOS tick counter next grows
    uint64_t nextTickNs = 0;
    // when window events are next taken while the program works
    uint64_t nextEventsNs = 0;
    // when a changed screen may next be presented
    uint64_t nextFrameNs = 0;
    // the display's frame interval (its refresh rate, or DefaultFrameIntervalNs)
    uint64_t frameIntervalNs = DefaultFrameIntervalNs;

    // frames presented since the window opened (the benchmarks count them)
    uint64_t framesPresented = 0;
    // emulatedPc.activity.work when the screen was last looked at for a frame
    uint64_t presentedWork = ~uint64_t{0};
    // the cursor phase of the last frame looked at
    bool presentedCursor = false;
    // the window needs a redraw whatever changed (exposed, resized)
    bool redrawNeeded = true;
    // the output size of the last presented frame
    int presentedWidth = 0;
    int presentedHeight = 0;

    // emulatedPc.activity.work at the last service, when it last changed, and
    // the polls since then
    uint64_t seenWork = 0;
    uint64_t workChangedNs = 0;
    uint64_t pollsSinceWork = 0;
    // the program is only waiting (IdleAfterNs), and when it last began to
    // work after such a wait
    bool idle = false;
    uint64_t workStartedNs = 0;
    // the program asked for the clock since the host last slept: a sleep
    // then ends at the next tick, which the program is watching for
    bool clockRead = false;

    // full screen now, and whether the host made it itself (no window
    // manager to ask) by covering the display with the window
    bool fullScreen = false;
    bool coveringDisplay = false;
    // until this host time a frame is drawn only when the window has the
    // size SDL draws for (ResizeSettleNs)
    uint64_t resizeSettleUntilNs = 0;
    // where the window was and how large before it went full screen
    int windowedX = 0;
    int windowedY = 0;
    int windowedWidth = 0;
    int windowedHeight = 0;

    // the title last given to the window, and the text it was made from
    std::string title;
    std::string rawTitle;
    // what the title says instead, until noticeUntilNs ("saved vistrel-0001.png")
    std::string notice;
    uint64_t noticeUntilNs = 0;

    // shift keys down but not yet passed on (ShiftGraceNs), and when they
    // went down
    uint8_t pendingShift = 0;
    uint64_t pendingShiftNs = 0;
};

extern SdlHost sdlHost;
