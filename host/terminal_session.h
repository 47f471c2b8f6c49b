// The terminal the terminal host runs in: raw mode and the alternate screen
// entered at start and undone on every way out (a normal end, an error, a
// signal that ends the program, a crash as far as can be, a suspend), the
// program's own standard output held back while the screen is the viewer's
// and shown, filtered, once the terminal is the user's again.
#pragma once

#include <csignal>
#include <string>

// Signals the host's poll acts on (set by the handlers, cleared by the host).
struct TerminalSignals {
    // SIGINT, SIGTERM, SIGHUP or SIGTSTP not yet acted on, else 0
    volatile sig_atomic_t pending = 0;
    // SIGWINCH came: size and picture anew
    volatile sig_atomic_t resized = 0;
    // SIGCONT came: raw mode and the screen anew
    volatile sig_atomic_t continued = 0;
};
extern TerminalSignals terminalSignals;

// Where the keys come from: standard input when it is a terminal, else the
// process's controlling terminal (standard input may be the picture itself:
// curl ... | vistrel -), as pagers read theirs; -1 for neither.
int keyboardTerminal();

// Takes the terminal on standard output and the keyboard terminal: keeps
// its settings, puts the program's standard output (and standard error, when
// it is the terminal too) aside, installs the signal handlers. False, with a
// reason, when there is no such terminal.
bool openTerminalSession(std::string& error);

// Raw mode, the alternate screen, no autowrap, the screen cleared.
void enterTerminal();
// Further modes (the kitty keyboard protocol, sixel's cursor placement)
// sent now and after every return from a suspend; leave is what undoes
// them, sent on the way out before the rest.
void addTerminalModes(const std::string& enter, const std::string& leave);
// After the process was stopped by a signal the host did not see coming
// (SIGSTOP): raw mode, the alternate screen and the modes again.
void reenterTerminal();
// Everything undone (async-signal-safe: only write and tcsetattr).
void leaveTerminal();

// Suspends the process as Ctrl+Z does, the terminal restored while it is
// stopped; returns once continued, in raw mode and the alternate screen again.
void suspendProcess();

// Leaves the terminal, gives standard output and error back and writes what
// the program wrote there meanwhile: printable UTF-8 as it is, every other
// byte but line ends and tabs as its code page 437 character. Safe to call
// more than once.
void closeTerminalSession();

// Writes all of out to the terminal (nothing once the terminal is gone).
void writeTerminal(const std::string& out);

// Reads what the terminal sent, without waiting; the count, 0 for nothing.
size_t readTerminal(char* buffer, size_t size);
// Waits up to timeoutMs (negative: no limit) for input or a signal; true when
// input waits.
bool waitForTerminalInput(int timeoutMs);

// The terminal's size in cells and, where the terminal fills them in, in pixels.
struct TerminalSize {
    int columns = 80;
    int rows = 25;
    int pixelWidth = 0;
    int pixelHeight = 0;
};
TerminalSize terminalSize();
