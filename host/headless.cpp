// The headless host: no window, a virtual clock that moves only through the
// program's own polls, keys from a script, captures to files. The same
// script, files and settings give the same captures and exit code anywhere.
#include "host/headless.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless_capture.h"
#include "host/headless_script.h"
#include "platform/emulated_pc.h"
#include "platform/font.h"
#include "platform/host_hooks.h"
#include "platform/keyboard.h"

namespace {

// Virtual time counts in 1/64 of a tick: each poll is one step.
constexpr uint64_t StepsPerTick = 64;
constexpr uint64_t DefaultMaxTicks = 200000;
// Polls in a row without a file read, screen write or register access after
// which a working program counts as idle (a decode reads at least every 512).
constexpr uint32_t IdlePolls = 1024;
constexpr int ScriptRanOut = 3;
constexpr int PastMaxTicks = 4;
constexpr int HostFailure = 2;

enum class Blocked : uint8_t { Nothing, Waiting, Holding, Idling };

struct HeadlessRun {
    // the whole script, parsed before the program starts
    std::vector<ScriptCommand> commands;
    // next command to carry out, 0 to the number of commands
    size_t next = 0;
    // what the script waits for before its next command
    Blocked blocked = Blocked::Nothing;
    // step at which the running wait or hold ends
    uint64_t dueAt = 0;
    // shift bit the running hold keeps down
    uint8_t heldShift = 0;
    // every key typed so far, and the first not yet in the BIOS ring
    std::vector<uint16_t> typedKeys;
    size_t nextTyped = 0;
    // virtual time in steps
    uint64_t now = 0;
    // step at which a poll must do more than count
    uint64_t checkAt = 0;
    // VISTREL_MAX_TICKS in steps
    uint64_t maxSteps = DefaultMaxTicks * StepsPerTick;
    // idle watch: the work counter at the last poll, and quiet polls since, 0-1,024
    uint64_t lastWork = 0;
    uint32_t quietPolls = 0;
};
HeadlessRun run;

[[noreturn]] void endRun(int code, const char* message) {
    std::fflush(stdout);
    std::fprintf(stderr, "vistrel: %s (tick %u)\n", message, emulatedPc.clock.ticks);
    std::exit(code);
}

void setClock() {
    emulatedPc.clock.ticks = static_cast<uint32_t>(run.now / StepsPerTick);
    emulatedPc.clock.subTicks = static_cast<uint32_t>(run.now % StepsPerTick);
    if (run.now > run.maxSteps) {
        endRun(PastMaxTicks, "the run passed VISTREL_MAX_TICKS");
    }
}

void moveTypedKeys() {
    while (run.nextTyped < run.typedKeys.size() && pushKey(run.typedKeys[run.nextTyped])) {
        ++run.nextTyped;
    }
}

bool typedKeysWaiting() {
    return run.nextTyped < run.typedKeys.size();
}

// The next step at which a poll has more to do than count: the next tick, the
// end of a wait or hold, or every step while idling or keys wait for room.
void planNextCheck() {
    uint64_t nextTick = (run.now / StepsPerTick + 1) * StepsPerTick;
    run.checkAt = nextTick;
    if ((run.blocked == Blocked::Waiting || run.blocked == Blocked::Holding) &&
        run.dueAt < run.checkAt) {
        run.checkAt = run.dueAt;
    }
    if (run.blocked == Blocked::Idling || typedKeysWaiting()) {
        run.checkAt = run.now + 1;
    }
}

// The idle watch starts afresh from the work done so far.
void startIdling() {
    run.blocked = Blocked::Idling;
    run.lastWork = emulatedPc.activity.work;
    run.quietPolls = 0;
}

void capture(const ScriptCommand& command) {
    bool written = command.kind == ScriptCommandKind::CapturePng ? writePngCapture(command.file)
                                                                 : writeJsonCapture(command.file);
    if (!written) {
        std::exit(HostFailure);
    }
}

// Carries out commands until one lets the program run.
void runScript() {
    while (run.blocked == Blocked::Nothing && run.next < run.commands.size()) {
        const ScriptCommand& command = run.commands[run.next++];
        switch (command.kind) {
        case ScriptCommandKind::Keys:
            run.typedKeys.insert(run.typedKeys.end(), command.keys.begin(), command.keys.end());
            moveTypedKeys();
            break;
        case ScriptCommandKind::CapturePng:
        case ScriptCommandKind::CaptureJson:
            capture(command);
            break;
        case ScriptCommandKind::Wait:
            run.blocked = Blocked::Waiting;
            run.dueAt = run.now + command.ticks * StepsPerTick;
            break;
        case ScriptCommandKind::Hold:
            run.blocked = Blocked::Holding;
            run.dueAt = run.now + command.ticks * StepsPerTick;
            run.heldShift = command.shiftBit;
            emulatedPc.keyboard.shiftState |= command.shiftBit;
            break;
        case ScriptCommandKind::Idle:
            startIdling();
            break;
        }
    }
    if (run.blocked == Blocked::Nothing) {
        // Nothing left to type: once the program sits idle, polling for a key
        // or waiting in readKey, the run is over.
        startIdling();
    }
    planNextCheck();
}

void finishBlock() {
    if (run.blocked == Blocked::Holding) {
        emulatedPc.keyboard.shiftState &= static_cast<uint8_t>(~run.heldShift);
    }
    if (run.blocked == Blocked::Idling && run.next >= run.commands.size()) {
        if (typedKeysWaiting()) {
            // Keys typed ahead still wait for room: the program is not done with them.
            run.quietPolls = 0;
            return;
        }
        endRun(ScriptRanOut, "the script ran out while the program waits for a key");
    }
    run.blocked = Blocked::Nothing;
    runScript();
}

void lookAround() {
    setClock();
    moveTypedKeys();
    switch (run.blocked) {
    case Blocked::Waiting:
    case Blocked::Holding:
        if (run.now >= run.dueAt) {
            finishBlock();
            return;
        }
        break;
    case Blocked::Idling:
        if (emulatedPc.activity.work != run.lastWork) {
            run.lastWork = emulatedPc.activity.work;
            run.quietPolls = 0;
        } else if (++run.quietPolls >= IdlePolls) {
            finishBlock();
            return;
        }
        break;
    case Blocked::Nothing:
        break;
    }
    planNextCheck();
}

void headlessPoll() {
    if (++run.now < run.checkAt) {
        return;
    }
    lookAround();
}

void headlessWaitForKey() {
    // The program does nothing until a key comes, so time may jump.
    for (;;) {
        moveTypedKeys();
        if (!keyBufferEmpty()) {
            planNextCheck();
            return;
        }
        switch (run.blocked) {
        case Blocked::Waiting:
        case Blocked::Holding:
            run.now = run.dueAt > run.now ? run.dueAt : run.now;
            setClock();
            finishBlock();
            break;
        case Blocked::Idling:
            finishBlock();
            break;
        case Blocked::Nothing:
            runScript();
            break;
        }
    }
}

void headlessProgramExit(int) {
    // The screen as the program left it can still be captured; nothing else runs.
    for (size_t i = run.next; i < run.commands.size(); ++i) {
        if (run.commands[i].kind == ScriptCommandKind::CapturePng ||
            run.commands[i].kind == ScriptCommandKind::CaptureJson) {
            capture(run.commands[i]);
        }
    }
    run.next = run.commands.size();
}

bool readScript(std::string& text) {
    const char* path = std::getenv("VISTREL_SCRIPT");
    if (path == nullptr || *path == '\0') {
        return true;
    }
    std::string error;
    if (!readScriptFile(path, text, error)) {
        std::fprintf(stderr, "vistrel: cannot read VISTREL_SCRIPT %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

bool readMaxTicks() {
    const char* value = std::getenv("VISTREL_MAX_TICKS");
    if (value == nullptr || *value == '\0') {
        return true;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long long ticks = std::strtoull(value, &end, 10);
    if (errno != 0 || *end != '\0' || *value == '-' || ticks > 1000000000ULL) {
        std::fprintf(stderr, "vistrel: VISTREL_MAX_TICKS=%s is not a number of ticks\n", value);
        return false;
    }
    run.maxSteps = ticks * StepsPerTick;
    return true;
}

} // namespace

bool startHeadlessHost() {
    run = HeadlessRun{};
    std::string text;
    std::string error;
    if (!readScript(text) || !readMaxTicks()) {
        return false;
    }
    if (!parseScript(text, run.commands, error)) {
        std::fprintf(stderr, "vistrel: VISTREL_SCRIPT %s\n", error.c_str());
        return false;
    }
    size_t keyCount = 0;
    bool picturesWanted = false;
    for (const ScriptCommand& command : run.commands) {
        keyCount += command.keys.size();
        picturesWanted = picturesWanted || command.kind == ScriptCommandKind::CapturePng;
    }
    if (picturesWanted && !loadConsoleFont()) {
        return false;
    }
    // Everything the run will hold is reserved now, not while the program runs.
    run.typedKeys.reserve(keyCount);
    hostHooks.poll = headlessPoll;
    hostHooks.waitForKey = headlessWaitForKey;
    hostHooks.programExit = headlessProgramExit;
    hostHooks.fileOpened = nullptr;
    setClock();
    runScript();
    return true;
}
