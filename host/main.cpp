// Process entry: answer --help and --version, power the emulated PC on, turn
// host paths into DOS paths, start the host VISTREL_HOST names, hand the DOS
// program its argument vector.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/arguments.h"
#include "host/ending_signals.h"
#include "host/headless.h"
#include "host/messages.h"
#include "host/sdl_host.h"
#include "host/terminal_host.h"
#include "host/terminal_session.h"
#include "host/usage.h"
#include "platform/power_on.h"
#include "shell/entry.h"

namespace {

// Relative names are looked up from the working directory: without it they
// would be looked up somewhere else and show another picture.
bool workingDirectoryKnown() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) != nullptr) {
        return true;
    }
    std::fprintf(stderr,
                 "vistrel: the working directory cannot be found (%s); "
                 "start from an existing directory\n",
                 errno == ERANGE ? "longer than PATH_MAX" : std::strerror(errno));
    return false;
}

// VISTREL_HOST unset: the window where a display is named, else the terminal
// when standard output is one and keys can be read from it (ssh host
// vistrel, and curl ... | vistrel - over ssh), else the window host, which
// says there is no display.
std::string defaultHost() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool display =
        (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
    if (!display && isatty(STDOUT_FILENO) != 0 && keyboardTerminal() >= 0)
        return "terminal";
    return "sdl";
}

} // namespace

int main(int argc, char** argv) {
    // A reader that closes the pipe early (vistrel --help | head -1) leaves
    // the program's writes failing, not the program killed.
    std::signal(SIGPIPE, SIG_IGN);
    switch (hostAnswer(argc, argv)) {
    case HostAnswer::Help:
        return printUsage() ? 0 : 1;
    case HostAnswer::Version:
        return printVersion() ? 0 : 1;
    case HostAnswer::None:
        break;
    }
    powerOnPc();
    if (!workingDirectoryKnown()) {
        return 1;
    }
    const char* host = std::getenv("VISTREL_HOST");
    std::string choice = (host == nullptr || *host == '\0') ? defaultHost() : host;
    // The headless host has nothing to put back: a signal ends it at once;
    // the window host closes its window first; the terminal host takes the
    // signals itself, with the terminal.
    if (choice == "headless" || choice == "sdl") {
        endOnSignals(choice == "headless");
    }
    CommandLine line;
    if (!prepareCommandLine(argc, argv, line)) {
        return 1;
    }
    if (choice == "headless") {
        if (!startHeadlessHost()) {
            return 2;
        }
    } else if (choice == "sdl") {
        if (!startSdlHost()) {
            return 1;
        }
    } else if (choice == "terminal") {
        if (!startTerminalHost()) {
            return 1;
        }
    } else {
        std::fprintf(stderr, "vistrel: VISTREL_HOST=%s is not a host (sdl, terminal or headless)\n",
                     printable(choice).c_str());
        return 2;
    }
    watchProgramMessages(line);
    std::vector<char*> vector;
    for (std::string& argument : line.arguments) {
        vector.push_back(argument.data());
    }
    vector.push_back(nullptr);
    runVistrel(static_cast<int>(line.arguments.size()), vector.data());
}
