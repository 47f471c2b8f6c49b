// What the emulated PC asks of the host that shows it. A host fills the hooks
// once at start; the program never knows which host runs it.
#pragma once

#include <cstddef>
#include <cstdint>

struct HostHooks {
    // Called by every keyReady and shiftFlags, and by tickCount where
    // clockPoll is null: advance the clock (virtual or real), take window
    // events, present a frame now and then.
    void (*poll)() = nullptr;
    // Called by tickCount instead of poll where set: the program looks at the
    // clock, so a host that sleeps while the program only waits wakes it at
    // the next tick. May stay null.
    void (*clockPoll)() = nullptr;
    // readKey or line input found the keyboard buffer empty: run until a key
    // is queued (or end the run).
    void (*waitForKey)() = nullptr;
    // The program ends with this code: last captures, flush, close the window.
    void (*programExit)(int code) = nullptr;
    // A file was opened for reading (the DOS path as the program gave it), so a
    // window title can name the picture being shown. May stay null.
    void (*fileOpened)(const char* path) = nullptr;
    // A directory search began in this host directory (the list's catalogue
    // is the last one before the list shows), so a window title can name the
    // host file behind a listed name. May stay null.
    void (*directorySearched)(const char* hostDirectory) = nullptr;
    // The palette registers were loaded as one block: a picture is about to
    // show (or the screen goes black before one), so a window title can follow
    // the picture on the screen rather than the one decoded ahead. May stay null.
    void (*paletteLoaded)() = nullptr;
    // Long work that does not poll (a directory read, a slow file system) is
    // under way: a window host may take its events and redraw. Unlike poll it
    // never moves the clock, so headless runs stay as they are. May stay null.
    void (*answerWindow)() = nullptr;
    // The program wrote this line to standard output and now reads a key: a
    // message for the user (a picture that failed), which a host may repeat
    // on standard error naming the host file. May stay null.
    void (*messageAwaitsKey)(const char* line) = nullptr;
    // The program ends with this code; line is the last line it wrote to
    // standard output since it last read a key ("" for none). Called before
    // programExit. May stay null.
    void (*programEnds)(const char* line, int code) = nullptr;
    // A directory search for a pattern found this many entries. May stay null.
    void (*patternMatched)(size_t matches) = nullptr;
    // A text stream was read to its end and rewound; filesOpened says whether
    // any file was opened since it was opened or last rewound (a slide file's
    // pass that reached no picture). May stay null.
    void (*textStreamRewound)(bool filesOpened) = nullptr;
};

extern HostHooks hostHooks;
