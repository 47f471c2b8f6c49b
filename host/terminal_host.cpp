// The terminal host: keeps the BIOS clock on real time, turns the terminal's
// input into keys and shift flags, and sends the screen from inside the
// program's own polls: the text screen as changed cells, a graphics mode as
// a picture at most every few tens of milliseconds, so that a picture appears
// while it is decoded without a slow link being flooded.
#include "host/terminal_host.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/terminal_input.h"
#include "host/terminal_pictures.h"
#include "host/terminal_probe.h"
#include "host/terminal_screen.h"
#include "host/terminal_session.h"
#include "host/timer_ticks.h"
#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/render.h"

namespace {

// How often the terminal's input is read while the program runs.
constexpr uint64_t InputIntervalNs = 4'000'000;
// The shortest time between two text frames.
constexpr uint64_t TextFrameIntervalNs = 10'000'000;
// The shortest time between two pictures; and a picture may cost at most
// 1 / PictureBudgetShare of the time (its encoding and its writing, which
// waits for a slow link), so a link that takes long gets fewer of them.
constexpr uint64_t PictureIntervalNs = 40'000'000;
constexpr uint64_t PictureBudgetShare = 4;
// A lone ESC is told from the start of a sequence by the time after it.
constexpr uint64_t EscapeTimeoutNs = 50'000'000;
// Shift+Up and the like hold a shift key this long (three ticks); the key's
// repeat, some 30 ms apart, keeps it down.
constexpr uint64_t ShiftHoldNs = 165'000'000;
// Nothing has changed on the screen or in the files for this long: the
// program only spins on the keyboard and the clock, and a poll may sleep.
constexpr uint64_t IdleAfterNs = 50'000'000;
constexpr uint64_t IdleSleepNs = 10'000'000;
// How long a wait for a key sleeps before it looks at the clock again.
constexpr uint64_t LongestWaitNs = 100'000'000;
// Ctrl+C ends the program as SIGINT would.
constexpr int InterruptExitCode = 128 + SIGINT;
constexpr int KittyImageId = 1;
constexpr int DefaultCellWidth = 8;
constexpr int DefaultCellHeight = 16;

struct TerminalHost {
    TerminalAbilities abilities;
    PictureForm form = PictureForm::Blocks;
    TerminalScreenState screen;
    TerminalInput input;
    // pixels of one cell
    int cellWidth = DefaultCellWidth;
    int cellHeight = DefaultCellHeight;
    // the terminal is smaller than 80 x 25: only the line saying so shows
    bool tooSmall = false;

    // host time of power-on; the BIOS clock counts from there
    uint64_t startNs = 0;
    // the next host time at which a poll has anything to do
    uint64_t nextDueNs = 0;
    uint64_t nextTickNs = 0;
    uint64_t nextInputNs = 0;
    uint64_t nextFrameNs = 0;
    // when the input still pending (a lone ESC so far) began, 0 for none
    uint64_t pendingSinceNs = 0;
    // when each held shift is let go (index 0 the right one, 1 the left), 0 for none
    uint64_t shiftReleaseNs[2] = {0, 0};

    // emulatedPc.activity.work and the cursor when the screen was last sent
    uint64_t presentedWork = ~uint64_t{0};
    int presentedCursorColumn = -1;
    int presentedCursorRow = -1;
    // the screen must be sent whatever changed (a resize, a return from a suspend)
    bool redrawNeeded = true;
    // the mode of the last frame sent was a graphics mode
    bool shownGraphics = false;
    // the picture last sent (kitty, sixel) at its terminal size, empty for none
    std::vector<uint8_t> shownPicture;
    int shownWidth = 0;
    int shownHeight = 0;
    // emulatedPc.activity.work at the last service, and when it last changed
    uint64_t seenWork = 0;
    uint64_t workChangedNs = 0;

    // the bytes of one frame, and the buffers a picture is made in
    std::string out;
    DisplayFrame frame;
    CellGrid grid;
    std::vector<uint8_t> scaled;
    std::string png;
    std::vector<TerminalEvent> events;
};
TerminalHost terminal;

void updateClock(uint64_t nowNs) {
    if (nowNs < terminal.nextTickNs)
        return;
    const uint64_t elapsed = nowNs - terminal.startNs;
    const uint64_t ticks = ticksAt(elapsed);
    emulatedPc.clock.ticks = static_cast<uint32_t>(ticks);
    emulatedPc.clock.subTicks = subTicksAt(elapsed);
    terminal.nextTickNs = terminal.startNs + tickStartNs(ticks + 1);
}

// The terminal's size, where the 80 x 25 cells sit on it, the cell's pixels.
void takeSize() {
    const TerminalSize size = terminalSize();
    terminal.screen.terminalColumns = size.columns;
    terminal.screen.terminalRows = size.rows;
    terminal.tooSmall = size.columns < ScreenColumns || size.rows < ScreenRows;
    terminal.screen.originColumn = std::max(0, (size.columns - ScreenColumns) / 2);
    terminal.screen.originRow = std::max(0, (size.rows - ScreenRows) / 2);
    if (size.pixelWidth >= size.columns && size.pixelHeight >= size.rows) {
        terminal.cellWidth = size.pixelWidth / size.columns;
        terminal.cellHeight = size.pixelHeight / size.rows;
    } else if (terminal.abilities.cellWidth > 0) {
        terminal.cellWidth = terminal.abilities.cellWidth;
        terminal.cellHeight = terminal.abilities.cellHeight;
    } else {
        terminal.cellWidth = DefaultCellWidth;
        terminal.cellHeight = DefaultCellHeight;
    }
    if (terminal.abilities.tmux)
        readTmuxPane(terminal.abilities);
}

// The terminal is cleared and every cell, the cursor and the picture go again.
void redrawAll() {
    terminal.out += "\x1b[0m\x1b[2J";
    forgetScreen(terminal.screen);
    terminal.shownPicture.clear();
    terminal.redrawNeeded = true;
}

void showTooSmall() {
    const std::string line = "the terminal is " + std::to_string(terminal.screen.terminalColumns) +
                             " x " + std::to_string(terminal.screen.terminalRows) +
                             "; Vistrel needs 80 x 25";
    terminal.out += "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
    terminal.out += line.substr(0, static_cast<size_t>(terminal.screen.terminalColumns));
    forgetScreen(terminal.screen);
    terminal.shownPicture.clear();
    writeTerminal(terminal.out);
    terminal.out.clear();
}

// The cursor to a cell where a picture is to go; inside tmux, for kitty, the
// move that reaches tmux's own terminal, which goes with the image (lead).
void placePicture(int column, int row, std::string& lead) {
    terminal.out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    if (terminal.form == PictureForm::Kitty && terminal.abilities.tmux)
        lead = "\x1b[" + std::to_string(terminal.abilities.paneTop + row + 1) + ";" +
               std::to_string(terminal.abilities.paneLeft + column + 1) + "H";
    terminal.screen.cursorColumn = -1;
    terminal.screen.cursorRow = -1;
}

// The picture as kitty or sixel: sent only where it differs from the last,
// sixel only from the cell row of the first changed line to the last one.
void sendPicture() {
    const bool sixel = terminal.form == PictureForm::Sixel;
    // A sixel image that reaches the terminal's last line scrolls the screen
    // by a line in xterm, whatever the modes say: there it keeps off that line.
    const bool lastLine = terminal.screen.originRow + ScreenRows >= terminal.screen.terminalRows;
    const PictureArea area = pictureArea(terminal.cellWidth, terminal.cellHeight, sixel,
                                         sixel && lastLine ? ScreenRows - 1 : ScreenRows);
    scaleFrame(terminal.frame, area.width, area.height, terminal.scaled);
    const bool sameShape = terminal.shownWidth == area.width &&
                           terminal.shownHeight == area.height &&
                           terminal.shownPicture.size() == terminal.scaled.size();
    if (sameShape && terminal.shownPicture == terminal.scaled)
        return;
    const int column = terminal.screen.originColumn + area.column;
    const int row = terminal.screen.originRow + area.row;
    if (sixel) {
        const auto width = static_cast<size_t>(area.width);
        int first = 0;
        int end = area.height;
        if (sameShape) {
            auto rowDiffers = [&](int y) {
                const size_t at = static_cast<size_t>(y) * width;
                return !std::equal(terminal.scaled.begin() + static_cast<std::ptrdiff_t>(at),
                                   terminal.scaled.begin() +
                                       static_cast<std::ptrdiff_t>(at + width),
                                   terminal.shownPicture.begin() + static_cast<std::ptrdiff_t>(at));
            };
            while (first < end && !rowDiffers(first))
                ++first;
            while (end > first && !rowDiffers(end - 1))
                --end;
        }
        // a sixel image starts at a cell: from the top of the cell row
        const int cellRow = first / terminal.cellHeight;
        std::string lead;
        placePicture(column, row + cellRow, lead);
        appendSixel(terminal.scaled, area.width, cellRow * terminal.cellHeight, end, terminal.out);
    } else {
        if (!encodePalettePng(terminal.scaled, area.width, area.height, terminal.png))
            return;
        std::string lead;
        placePicture(column, row, lead);
        appendKittyImage(terminal.png, KittyImageId, area.offsetX, area.offsetY,
                         terminal.abilities.tmux, lead, terminal.out);
    }
    terminal.shownPicture = terminal.scaled;
    terminal.shownWidth = area.width;
    terminal.shownHeight = area.height;
}

// Sends what has changed; true when it was a picture.
bool presentFrame() {
    terminal.redrawNeeded = false;
    terminal.presentedWork = emulatedPc.activity.work;
    terminal.presentedCursorColumn = emulatedPc.text.cursorColumn;
    terminal.presentedCursorRow = emulatedPc.text.cursorRow;
    const bool graphics = emulatedPc.display.graphics;
    if (graphics != terminal.shownGraphics) {
        if (terminal.form == PictureForm::Kitty)
            appendKittyDelete(KittyImageId, terminal.abilities.tmux, terminal.out);
        else if (terminal.form == PictureForm::Sixel)
            redrawAll();
        terminal.shownPicture.clear();
        terminal.shownGraphics = graphics;
    }
    bool picture = false;
    if (!graphics) {
        textCells(emulatedPc.text.cells.data(), emulatedPc.attribute.palette.data(), terminal.grid);
        appendScreenUpdate(terminal.screen, terminal.grid, emulatedPc.text.cursorColumn,
                           emulatedPc.text.cursorRow, terminal.out);
    } else {
        renderDisplay(terminal.frame, false);
        if (terminal.form == PictureForm::Blocks) {
            blockCells(terminal.frame, terminal.cellWidth, terminal.cellHeight, terminal.grid);
        } else {
            terminal.grid.fill(TerminalCell{U' ', 0, 0, false});
        }
        appendScreenUpdate(terminal.screen, terminal.grid, 0, ScreenRows, terminal.out);
        if (terminal.form != PictureForm::Blocks)
            sendPicture();
        picture = true;
    }
    writeTerminal(terminal.out);
    terminal.out.clear();
    return picture;
}

bool screenChanged() {
    return terminal.redrawNeeded || emulatedPc.activity.work != terminal.presentedWork ||
           emulatedPc.text.cursorColumn != terminal.presentedCursorColumn ||
           emulatedPc.text.cursorRow != terminal.presentedCursorRow;
}

void suspend() {
    suspendProcess();
    takeSize();
    redrawAll();
}

[[noreturn]] void endBySignal(int signal) {
    exitProgram(128 + signal);
}

void takeEvent(const TerminalEvent& event, uint64_t nowNs) {
    switch (event.kind) {
    case TerminalEventKind::Key:
        // a full buffer drops the key, as the BIOS does
        pushKey(event.key);
        break;
    case TerminalEventKind::ShiftDown:
        emulatedPc.keyboard.shiftState =
            static_cast<uint8_t>(emulatedPc.keyboard.shiftState | event.shiftBit);
        break;
    case TerminalEventKind::ShiftUp:
        emulatedPc.keyboard.shiftState =
            static_cast<uint8_t>(emulatedPc.keyboard.shiftState & ~event.shiftBit);
        break;
    case TerminalEventKind::ShiftHold:
        emulatedPc.keyboard.shiftState =
            static_cast<uint8_t>(emulatedPc.keyboard.shiftState | event.shiftBit);
        terminal.shiftReleaseNs[event.shiftBit == LeftShiftDown ? 1 : 0] = nowNs + ShiftHoldNs;
        break;
    case TerminalEventKind::Interrupt:
        exitProgram(InterruptExitCode);
    case TerminalEventKind::Suspend:
        suspend();
        break;
    default:
        // late answers to the questions at start
        break;
    }
}

void releaseHeldShifts(uint64_t nowNs) {
    for (int i = 0; i < 2; ++i) {
        uint64_t& releaseNs = terminal.shiftReleaseNs[i];
        if (releaseNs != 0 && nowNs >= releaseNs) {
            releaseNs = 0;
            const uint8_t bit = i == 1 ? LeftShiftDown : RightShiftDown;
            emulatedPc.keyboard.shiftState =
                static_cast<uint8_t>(emulatedPc.keyboard.shiftState & ~bit);
        }
    }
}

void takeInput(uint64_t nowNs) {
    char buffer[1024];
    terminal.events.clear();
    size_t got = 0;
    bool more = false;
    while ((got = readTerminal(buffer, sizeof buffer)) > 0) {
        readTerminalBytes(terminal.input, buffer, got, terminal.events);
        more = true;
    }
    if (terminal.input.pending.empty()) {
        terminal.pendingSinceNs = 0;
    } else if (more || terminal.pendingSinceNs == 0) {
        terminal.pendingSinceNs = nowNs;
    } else if (nowNs - terminal.pendingSinceNs >= EscapeTimeoutNs) {
        flushTerminalInput(terminal.input, terminal.events);
        terminal.pendingSinceNs = 0;
    }
    for (const TerminalEvent& event : terminal.events)
        takeEvent(event, nowNs);
    terminal.events.clear();
}

// Signals the handlers noted: an end, a stop, a resize, a return from a stop.
void takeSignals() {
    const int pending = terminalSignals.pending;
    if (pending != 0) {
        terminalSignals.pending = 0;
        if (pending == SIGTSTP)
            suspend();
        else
            endBySignal(pending);
    }
    if (terminalSignals.continued != 0) {
        terminalSignals.continued = 0;
        reenterTerminal();
        takeSize();
        redrawAll();
    }
    if (terminalSignals.resized != 0) {
        terminalSignals.resized = 0;
        takeSize();
        redrawAll();
    }
}

// A terminal too small for the screen shows one line and holds the program
// until it is resized (or ESC or Ctrl+C ends it).
void waitWhileTooSmall() {
    while (terminal.tooSmall) {
        showTooSmall();
        while (!waitForTerminalInput(-1) && terminalSignals.pending == 0 &&
               terminalSignals.resized == 0 && terminalSignals.continued == 0) {
        }
        takeSignals();
        if (!terminal.tooSmall)
            break;
        char buffer[256];
        terminal.events.clear();
        const size_t got = readTerminal(buffer, sizeof buffer);
        readTerminalBytes(terminal.input, buffer, got, terminal.events);
        if (!terminal.input.pending.empty() && !waitForTerminalInput(50))
            flushTerminalInput(terminal.input, terminal.events);
        for (const TerminalEvent& event : terminal.events) {
            if (event.kind == TerminalEventKind::Interrupt)
                exitProgram(InterruptExitCode);
            if (event.kind == TerminalEventKind::Key && event.key == KeyEscape)
                exitProgram(0);
        }
        terminal.events.clear();
    }
}

// The clock, the input, a frame when the screen has changed and the frame
// budget allows one; when the next of them is due.
void answerInputAndScreen(uint64_t nowNs) {
    updateClock(nowNs);
    takeSignals();
    if (terminal.tooSmall)
        waitWhileTooSmall();
    if (nowNs >= terminal.nextInputNs) {
        takeInput(nowNs);
        terminal.nextInputNs = nowNs + InputIntervalNs;
    }
    releaseHeldShifts(nowNs);
    const bool changed = screenChanged();
    if (changed && nowNs >= terminal.nextFrameNs) {
        const bool picture = presentFrame();
        const uint64_t doneNs = monotonicNs();
        const uint64_t costNs = doneNs - nowNs;
        terminal.nextFrameNs =
            picture ? nowNs + std::max(PictureIntervalNs, costNs * PictureBudgetShare)
                    : doneNs + TextFrameIntervalNs;
    }
    const bool waiting = changed && terminal.nextFrameNs > nowNs;
    uint64_t due = std::min(terminal.nextTickNs, terminal.nextInputNs);
    if (waiting)
        due = std::min(due, terminal.nextFrameNs);
    for (const uint64_t releaseNs : terminal.shiftReleaseNs)
        if (releaseNs != 0)
            due = std::min(due, releaseNs);
    terminal.nextDueNs = due;
}

void sleepForInput(uint64_t nowNs, uint64_t untilNs) {
    if (untilNs <= nowNs)
        return;
    const uint64_t ms = (untilNs - nowNs + 999'999) / 1'000'000;
    if (waitForTerminalInput(static_cast<int>(ms)))
        terminal.nextInputNs = 0;
}

void serviceHost(uint64_t nowNs) {
    answerInputAndScreen(nowNs);
    if (emulatedPc.activity.work != terminal.seenWork) {
        terminal.seenWork = emulatedPc.activity.work;
        terminal.workChangedNs = nowNs;
    } else if (nowNs - terminal.workChangedNs >= IdleAfterNs) {
        // the program only spins on the keyboard and the clock: sleep until
        // something is due, waking at once for a key
        sleepForInput(nowNs, std::min(terminal.nextDueNs, nowNs + IdleSleepNs));
        terminal.nextDueNs = 0;
    }
}

// The decoder polls at every 64-byte refill: a poll with nothing due is one
// read of the coarse clock and one comparison.
void pollTerminal() {
    if (coarseMonotonicNs() < terminal.nextDueNs)
        return;
    serviceHost(monotonicNs());
}

// Long work that does not poll: input and frames, never an idle sleep.
void answerTerminal() {
    if (coarseMonotonicNs() < terminal.nextDueNs)
        return;
    answerInputAndScreen(monotonicNs());
}

void waitForKeyTerminal() {
    while (keyBufferEmpty()) {
        const uint64_t nowNs = monotonicNs();
        terminal.nextInputNs = 0;
        answerInputAndScreen(nowNs);
        if (!keyBufferEmpty())
            return;
        uint64_t untilNs = std::min(terminal.nextDueNs, nowNs + LongestWaitNs);
        if (terminal.pendingSinceNs != 0)
            untilNs = std::min(untilNs, terminal.pendingSinceNs + EscapeTimeoutNs);
        sleepForInput(nowNs, std::max(untilNs, nowNs + 1'000'000));
    }
}

void closeTerminal(int) {
    // The screen the program leaves is not sent: the alternate screen goes
    // at once, and what the program wrote on it (the exit notice) follows
    // on the user's own screen.
    closeTerminalSession();
}

void closeAtExit() {
    closeTerminalSession();
}

// The modes that depend on what the terminal answered, and what undoes them.
void addModes() {
    std::string enter;
    std::string leave;
    if (terminal.abilities.kittyKeyboard && !terminal.abilities.tmux) {
        // key events with press and release, every key as a sequence (so the
        // shift keys are reported), with the shifted key's character
        enter += "\x1b[>15u";
        leave += "\x1b[<u";
        terminal.input.kittyKeys = true;
    }
    if (terminal.form == PictureForm::Sixel) {
        // after an image the cursor stays beside it: the screen never scrolls
        enter += "\x1b[?8452h";
        leave += "\x1b[?8452l";
    }
    if (terminal.form == PictureForm::Kitty)
        appendKittyDelete(KittyImageId, terminal.abilities.tmux, leave);
    addTerminalModes(enter, leave);
}

} // namespace

bool startTerminalHost() {
    std::string error;
    PictureForm form = PictureForm::Blocks;
    if (!choosePictureForm(TerminalAbilities{}, form, error)) {
        std::fprintf(stderr, "vistrel: %s\n", error.c_str());
        return false;
    }
    if (!openTerminalSession(error)) {
        std::fprintf(stderr, "vistrel: the terminal host needs a terminal: %s\n", error.c_str());
        return false;
    }
    std::atexit(closeAtExit);
    enterTerminal();
    std::vector<TerminalEvent> typed;
    terminal.abilities = probeTerminal(terminal.input, typed);
    choosePictureForm(terminal.abilities, terminal.form, error);
    terminal.screen.trueColour = trueColourTerminal();
    addModes();
    takeSize();

    terminal.startNs = monotonicNs();
    emulatedPc.clock.ticks = 0;
    emulatedPc.clock.subTicks = 0;
    terminal.nextTickNs = terminal.startNs + tickStartNs(1);
    terminal.workChangedNs = terminal.startNs;
    for (const TerminalEvent& event : typed)
        takeEvent(event, terminal.startNs);

    hostHooks.poll = pollTerminal;
    hostHooks.waitForKey = waitForKeyTerminal;
    hostHooks.programExit = closeTerminal;
    hostHooks.fileOpened = nullptr;
    hostHooks.directorySearched = nullptr;
    hostHooks.paletteLoaded = nullptr;
    hostHooks.answerWindow = answerTerminal;
    return true;
}
