// What the emulated PC asks of the host that shows it. A host fills the hooks
// once at start; the program never knows which host runs it.
#pragma once

#include <cstdint>

struct HostHooks {
    // Called by every tickCount, keyReady and shiftFlags: advance the clock
    // (virtual or real), take window events, present a frame now and then.
    void (*poll)() = nullptr;
    // readKey or line input found the keyboard buffer empty: run until a key
    // is queued (or end the run).
    void (*waitForKey)() = nullptr;
    // The program ends with this code: last captures, flush, close the window.
    void (*programExit)(int code) = nullptr;
    // A file was opened for reading (the DOS path as the program gave it), so a
    // window title can name the picture being shown. May stay null.
    void (*fileOpened)(const char* path) = nullptr;
};

extern HostHooks hostHooks;
