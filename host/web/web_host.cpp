// The web host's side in C++: the hooks, the frames, the exports the page
// calls. The page's side lives in page.js, reached as Module.page.
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/sdl_title.h"
#include "host/timer_ticks.h"
#include "host/web/web_keys.h"
#include "host/web/web_png.h"
#include "platform/cp437.h"
#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/keyboard.h"
#include "platform/render.h"
#include "platform/text_screen.h"

// The page's functions. Those that sleep hand the browser its turn until the
// page calls back.
// clang-format off
#ifdef VISTREL_WEB_STACK_SWITCHING
// They return a promise, and the browser suspends the program's stack until
// it settles (stack_switching.js makes them suspending imports).
EM_JS(void, pageYield, (), {
    return new Promise(function(wakeUp) { Module.page.yieldThen(wakeUp); });
});
EM_JS(void, pageSleep, (double ms), {
    return new Promise(function(wakeUp) { Module.page.sleepThen(ms, wakeUp); });
});
EM_JS(void, pageStayStopped, (), {
    return new Promise(function(wakeUp) {});
});
#else
// Asyncify unwinds the program's stack and rewinds it on the call back.
EM_JS(void, pageYield, (), {
    Asyncify.handleSleep(function(wakeUp) { Module.page.yieldThen(wakeUp); });
});
EM_JS(void, pageSleep, (double ms), {
    Asyncify.handleSleep(function(wakeUp) { Module.page.sleepThen(ms, wakeUp); });
});
EM_JS(void, pageStayStopped, (), {
    Asyncify.handleSleep(function(wakeUp) {});
});
#endif
EM_JS(void, pageShow, (const uint8_t* rgba, int width, int height), {
    Module.page.show(HEAPU8, rgba, width, height);
});
EM_JS(void, pageTitle, (const char* title), {
    Module.page.title(UTF8ToString(title));
});
EM_JS(void, pageEnded, (int code, const char* notice), {
    Module.page.ended(code, UTF8ToString(notice));
});
// clang-format on

namespace {

// The page gets its turn this often while the program works: a frame of a
// 60 Hz display, so input and drawing never wait longer.
constexpr double YieldIntervalMs = 16;
// The shortest time between two drawn frames, and a frame's share of the
// program's time at most (after a frame that took t, the next waits 8 t, but
// never longer than a tenth of a second: a frame costs a millisecond or two,
// the first one more, while the canvas is made).
constexpr double MinFrameIntervalMs = 16;
constexpr double FrameBudgetShare = 8;
constexpr double LongestFrameIntervalMs = 100;
// The VGA text cursor is on for 8 frames and off for 8 at 70.086 Hz.
constexpr double CursorPhaseMs = 114.144;
// Nothing changed on the screen or in the files for this long: the program
// only spins on the keyboard and the clock, and a poll may sleep.
constexpr double IdleAfterMs = 50;
constexpr double IdleSleepMs = 10;
// How long a wait for a key sleeps at most before it looks at the clock.
constexpr double LongestWaitMs = 100;
// A poll reads the page's clock about this often, and once in this many
// polls at least.
constexpr double ClockReadMs = 1;
constexpr int LongestPollStride = 256;

struct WebHost {
    // page time (ms) of power-on; the BIOS clock counts from there
    double startMs = 0;
    // the next page time at which a poll has anything to do
    double nextDueMs = 0;
    double nextTickMs = 0;
    double nextYieldMs = 0;
    double nextFrameMs = 0;
    // emulatedPc.activity.work when the screen was last drawn
    uint64_t presentedWork = ~uint64_t{0};
    bool presentedCursor = false;
    int presentedCursorColumn = -1;
    int presentedCursorRow = -1;
    // emulatedPc.activity.work at the last service, and when it last changed
    uint64_t seenWork = 0;
    double workChangedMs = 0;
    // polls left before one reads the clock, polls between two reads
    // (1-LongestPollStride), and when it was last read
    int pollsUntilClock = 1;
    int pollStride = 1;
    double clockReadMs = 0;
    // the benchmark's decodes without the host's polls
    bool quiet = false;
    // the page's title as last given
    std::string title;
    // the canvas shows `shown`; false when it must be drawn whatever it holds
    bool canvasCurrent = false;
};
WebHost web;

// The screen as last rendered, and as the canvas shows it.
DisplayFrame frame;
DisplayFrame shown;

// What a text screen's picture is made of: its cells through the font (which
// never changes), the palette, and the cursor where it is drawn. The same
// again renders the same picture, so a list left as it was is not rendered
// again while a decode goes on behind it.
struct TextLook {
    bool valid = false;
    std::array<uint8_t, sizeof(TextScreen::cells)> cells = {};
    std::array<uint8_t, sizeof(VgaAttribute::palette)> palette = {};
    int cursorRow = -1;
    int cursorColumn = -1;

    // The look of the emulated text screen with its cursor drawn or not.
    bool isNow(bool cursor) const {
        return valid && cursorRow == (cursor ? emulatedPc.text.cursorRow : -1) &&
               cursorColumn == (cursor ? emulatedPc.text.cursorColumn : -1) &&
               cells == emulatedPc.text.cells && palette == emulatedPc.attribute.palette;
    }
    void take(bool cursor) {
        valid = true;
        cells = emulatedPc.text.cells;
        palette = emulatedPc.attribute.palette;
        cursorRow = cursor ? emulatedPc.text.cursorRow : -1;
        cursorColumn = cursor ? emulatedPc.text.cursorColumn : -1;
    }
};
TextLook shownText;
std::array<uint32_t, 640 * 480> rgba;
std::array<uint32_t, 64> colours;
std::vector<uint8_t> lastPng;

uint64_t nsSinceStart(double nowMs) {
    const double ms = nowMs - web.startMs;
    return ms <= 0 ? 0 : static_cast<uint64_t>(ms * 1e6);
}

void updateClock(double nowMs) {
    if (nowMs < web.nextTickMs)
        return;
    const uint64_t elapsed = nsSinceStart(nowMs);
    const uint64_t ticks = ticksAt(elapsed);
    emulatedPc.clock.ticks = static_cast<uint32_t>(ticks);
    emulatedPc.clock.subTicks = subTicksAt(elapsed);
    web.nextTickMs = web.startMs + static_cast<double>(tickStartNs(ticks + 1)) / 1e6;
}

bool cursorPhaseOn(double nowMs) {
    return static_cast<uint64_t>((nowMs - web.startMs) / CursorPhaseMs) % 2 == 0;
}

double nextCursorPhaseMs(double nowMs) {
    const double phases =
        static_cast<double>(static_cast<uint64_t>((nowMs - web.startMs) / CursorPhaseMs));
    return web.startMs + (phases + 1) * CursorPhaseMs;
}

// The text cursor is on the screen (the program parks it below the last row
// to hide it): only then does its blink change the picture.
bool cursorShown() {
    return !emulatedPc.display.graphics && emulatedPc.text.cursorRow < TextRows;
}

bool screenChanged(double nowMs) {
    if (emulatedPc.activity.work != web.presentedWork ||
        emulatedPc.text.cursorColumn != web.presentedCursorColumn ||
        emulatedPc.text.cursorRow != web.presentedCursorRow)
        return true;
    return cursorShown() && cursorPhaseOn(nowMs) != web.presentedCursor;
}

// The title names the picture or the listed file as the window's does, by
// its path on drive C: (the page's folder behind it is no name of the user's).
void updateTitle() {
    static constexpr char DriveFolder[] = "/drop/";
    // valid UTF-8 of printable characters, whatever bytes the host name holds
    std::string title = displayableTitle(currentWindowTitle());
    const size_t at = title.find(DriveFolder);
    if (at != std::string::npos)
        title.erase(at, sizeof DriveFolder - 1);
    if (title == web.title)
        return;
    web.title = title;
    pageTitle(title.c_str());
}

// The screen rendered, and shown when it differs from what the canvas shows.
void draw(bool cursor) {
    renderDisplay(frame, cursor);
    const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    // A file read counts as work as a screen write does, so a decode ahead
    // behind the list would redraw the same list every frame: the canvas,
    // and the browser's painting of it, are left alone when nothing differs.
    if (web.canvasCurrent && frame.width == shown.width && frame.height == shown.height &&
        std::memcmp(frame.pixels.data(), shown.pixels.data(), count) == 0)
        return;
    for (size_t i = 0; i < count; ++i)
        rgba[i] = colours[frame.pixels[i] & 0x3F];
    pageShow(reinterpret_cast<const uint8_t*>(rgba.data()), frame.width, frame.height);
    shown.width = frame.width;
    shown.height = frame.height;
    std::memcpy(shown.pixels.data(), frame.pixels.data(), count);
    web.canvasCurrent = true;
}

// Returns the page time after the frame.
double present(double nowMs) {
    updateTitle();
    const bool cursor = cursorPhaseOn(nowMs);
    const bool text = !emulatedPc.display.graphics;
    if (!(web.canvasCurrent && text && shownText.isNow(cursor)))
        draw(cursor);
    if (text)
        shownText.take(cursor);
    else
        shownText.valid = false;
    web.presentedWork = emulatedPc.activity.work;
    web.presentedCursor = cursor;
    web.presentedCursorColumn = emulatedPc.text.cursorColumn;
    web.presentedCursorRow = emulatedPc.text.cursorRow;
    const double afterMs = emscripten_get_now();
    web.nextFrameMs = nowMs + std::clamp(FrameBudgetShare * (afterMs - nowMs), MinFrameIntervalMs,
                                         LongestFrameIntervalMs);
    return afterMs;
}

// The clock, a frame when the screen changed and the frame budget allows,
// the browser's turn when due; then when the next of them is due.
void answerPage(double nowMs) {
    updateClock(nowMs);
    const bool changed = screenChanged(nowMs);
    // A frame takes a millisecond or more: the browser's turn that falls due
    // meanwhile is given at once, not at the next poll that reads the clock.
    if (changed && nowMs >= web.nextFrameMs)
        nowMs = present(nowMs);
    if (nowMs >= web.nextYieldMs) {
        pageYield();
        nowMs = emscripten_get_now();
        web.nextYieldMs = nowMs + YieldIntervalMs;
        updateClock(nowMs);
    }
    const bool waiting = changed && web.nextFrameMs > nowMs;
    web.nextDueMs = std::min({web.nextTickMs, web.nextYieldMs, waiting ? web.nextFrameMs : 1e300});
}

void serviceHost(double nowMs) {
    answerPage(nowMs);
    if (emulatedPc.activity.work != web.seenWork) {
        web.seenWork = emulatedPc.activity.work;
        web.workChangedMs = nowMs;
    } else if (nowMs - web.workChangedMs >= IdleAfterMs) {
        // Only the keyboard and the clock are asked (the selection screen, a
        // wait between pictures): sleep until something is due instead of
        // spinning, woken at once by a key.
        const double until = std::min({web.nextDueMs, nowMs + IdleSleepMs});
        if (until > nowMs) {
            pageSleep(until - nowMs);
            web.nextYieldMs = emscripten_get_now() + YieldIntervalMs;
        }
        web.pollsUntilClock = 1;
        web.nextDueMs = 0;
    }
}

// The decoder polls at every 64-byte refill: one look at the page's clock
// when nothing is due.
void webPoll() {
    if (--web.pollsUntilClock > 0 || web.quiet)
        return;
    // The page's clock is a call out of the WebAssembly, dearer than the
    // decoder's work between two polls: it is read once in so many polls,
    // so that reads come about every quarter to whole millisecond.
    const double nowMs = emscripten_get_now();
    const double gapMs = nowMs - web.clockReadMs;
    if (gapMs < ClockReadMs / 4 && web.pollStride < LongestPollStride)
        web.pollStride *= 2;
    else if (gapMs > ClockReadMs && web.pollStride > 1)
        web.pollStride /= 2;
    web.clockReadMs = nowMs;
    web.pollsUntilClock = web.pollStride;
    if (nowMs < web.nextDueMs)
        return;
    serviceHost(nowMs);
}

void webAnswerWindow() {
    const double nowMs = emscripten_get_now();
    if (nowMs < web.nextDueMs)
        return;
    answerPage(nowMs);
}

void webWaitForKey() {
    while (keyBufferEmpty()) {
        double nowMs = emscripten_get_now();
        answerPage(nowMs);
        if (!keyBufferEmpty())
            return;
        nowMs = emscripten_get_now();
        double until = std::min(web.nextTickMs, nowMs + LongestWaitMs);
        if (cursorShown())
            until = std::min(until, nextCursorPhaseMs(nowMs));
        if (screenChanged(nowMs))
            until = std::min(until, web.nextFrameMs);
        if (until > nowMs)
            pageSleep(until - nowMs);
        web.nextYieldMs = emscripten_get_now() + YieldIntervalMs;
    }
}

// The text screen's rows as the page shows them, trailing blanks and blank
// rows left out.
std::string textScreenText() {
    std::string text;
    size_t kept = 0;
    for (int row = 0; row < TextRows; ++row) {
        std::string line;
        size_t used = 0;
        for (int column = 0; column < TextColumns; ++column) {
            const uint8_t character =
                emulatedPc.text.cells[static_cast<size_t>(row * TextColumns + column) * 2];
            appendCp437AsUtf8(character == 0 ? ' ' : character, line);
            if (character != ' ' && character != 0)
                used = line.size();
        }
        line.resize(used);
        text += line;
        if (used != 0)
            kept = text.size();
        text += '\n';
    }
    text.resize(kept);
    return text;
}

// The program ends: the page shows the last screen and the notice's text,
// and this instance never runs again (a restart is a new one).
void webProgramExit(int code) {
    present(emscripten_get_now());
    const std::string notice = emulatedPc.display.graphics ? std::string() : textScreenText();
    pageEnded(code, notice.c_str());
    for (;;)
        pageStayStopped();
}

} // namespace

extern "C" {

// A key went down in the page; true when the page should keep it from the
// browser (the program knows it).
EMSCRIPTEN_KEEPALIVE int vistrelKeyDown(const char* code, const char* key, int modifiers) {
    const WebKeyPress press = webKeyPress(code, key, modifiers);
    emulatedPc.keyboard.shiftState |= press.shiftBit;
    // a full buffer drops the key, as the BIOS does
    for (const uint16_t bios : press.codes)
        pushKey(bios);
    return press.known ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void vistrelKeyUp(const char* code) {
    emulatedPc.keyboard.shiftState =
        static_cast<uint8_t>(emulatedPc.keyboard.shiftState & ~webShiftBit(code));
}

// The page lost the keyboard: a shift key let go elsewhere never reports
// its release here.
EMSCRIPTEN_KEEPALIVE void vistrelFocusLost() {
    emulatedPc.keyboard.shiftState = 0;
}

// The canvas must be drawn again whatever changed (a restored tab).
EMSCRIPTEN_KEEPALIVE void vistrelRedraw() {
    web.presentedWork = ~uint64_t{0};
    web.canvasCurrent = false;
    web.nextDueMs = 0;
}

// The emulated screen as a PNG at its own size with its pHYs; its bytes stay
// until the next call. vistrelScreenshotSize gives their number.
EMSCRIPTEN_KEEPALIVE const uint8_t* vistrelScreenshot() {
    renderDisplay(frame, cursorPhaseOn(emscripten_get_now()));
    lastPng = framePng(frame);
    return lastPng.data();
}

EMSCRIPTEN_KEEPALIVE int vistrelScreenshotSize() {
    return static_cast<int>(lastPng.size());
}

} // extern "C"

void quietWebPolls(bool quiet) {
    web.quiet = quiet;
}

void startWebHost() {
    for (size_t ega = 0; ega < colours.size(); ++ega) {
        const uint32_t rgb = egaToRgb(static_cast<uint8_t>(ega));
        // the canvas's bytes in memory order: red, green, blue, opaque
        colours[ega] = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | 0xFF000000U;
    }
    web = WebHost{};
    shownText = TextLook{};
    web.startMs = emscripten_get_now();
    emulatedPc.clock.ticks = 0;
    emulatedPc.clock.subTicks = 0;
    web.nextTickMs = web.startMs + static_cast<double>(tickStartNs(1)) / 1e6;
    web.nextYieldMs = web.startMs + YieldIntervalMs;
    web.workChangedMs = web.startMs;
    hostHooks.poll = webPoll;
    hostHooks.waitForKey = webWaitForKey;
    hostHooks.programExit = webProgramExit;
    hostHooks.answerWindow = webAnswerWindow;
    // the page's title follows the pictures as a window's does
    hostHooks.fileOpened = noteFileOpened;
    hostHooks.directorySearched = noteDirectorySearched;
    hostHooks.paletteLoaded = notePaletteLoaded;
}
