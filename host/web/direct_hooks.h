// Included ahead of every platform/ source of the web build (CMakeLists.txt):
// the host hooks there become direct calls of the web host's functions.
//
// Why: Asyncify must instrument every function that can be on the stack when
// the page sleeps. Through function pointers it cannot tell what a call
// reaches, so it would instrument every function with an indirect call (the
// decoder's writer calls among them), which made decoding about twice as slow.
// With the hooks as direct calls the build tells Asyncify to ignore indirect
// calls (ASYNCIFY_IGNORE_INDIRECT), and its analysis still finds every road to
// a sleep: in this program only the hooks lead from an indirect call to one.
#pragma once

#include <cstddef>

#include "platform/host_hooks.h"

// The web host's hooks (host/web/web_host.cpp).
void webPoll();
void webWaitForKey();
[[noreturn]] void webProgramExit(int code);
void webAnswerWindow();
// The window title's record (host/sdl_title.cpp), which the page's title
// follows as the window's does.
void noteFileOpened(const char* dosPath);
void noteDirectorySearched(const char* hostDirectory);
void notePaletteLoaded();

template <auto Function> struct DirectHook {
    template <typename... Arguments> void operator()(Arguments... arguments) const {
        Function(arguments...);
    }
    constexpr bool operator==(std::nullptr_t) const { return false; }
    constexpr bool operator!=(std::nullptr_t) const { return true; }
};

// A hook the web host leaves empty.
struct AbsentHook {
    template <typename... Arguments> void operator()(Arguments...) const {}
    constexpr bool operator==(std::nullptr_t) const { return true; }
    constexpr bool operator!=(std::nullptr_t) const { return false; }
};

// Every member of HostHooks, by the same name: a hook added there and used
// by platform/ fails this build until it is given here.
struct WebHostHooks {
    DirectHook<webPoll> poll;
    // tickCount polls as the other calls do: the page's idle sleep is short
    AbsentHook clockPoll;
    DirectHook<webWaitForKey> waitForKey;
    DirectHook<webProgramExit> programExit;
    DirectHook<noteFileOpened> fileOpened;
    DirectHook<noteDirectorySearched> directorySearched;
    DirectHook<notePaletteLoaded> paletteLoaded;
    DirectHook<webAnswerWindow> answerWindow;
    // the native hosts' messages on standard error: the page has none
    AbsentHook messageAwaitsKey;
    AbsentHook programEnds;
    AbsentHook patternMatched;
    AbsentHook textStreamRewound;
};

inline constexpr WebHostHooks webHostHooks{};

#define hostHooks webHostHooks
