// The real program in a pseudo-terminal of the test's own (forkpty): keys
// written as a terminal sends them, the output read into the tests' terminal
// model, the terminal's answers to the program's questions given as a chosen
// terminal would give them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/terminal_model.h"

// What the pretend terminal answers.
struct PretendTerminal {
    int columns = 80;
    int rows = 25;
    // the pixel size TIOCGWINSZ reports, 0 for none
    int pixelWidth = 0;
    int pixelHeight = 0;
    // Primary Device Attributes, empty for a terminal that answers nothing
    std::string deviceAttributes = "\x1b[?62;22c";
    // answers the kitty graphics query
    bool kittyGraphics = false;
    // answers the kitty keyboard query
    bool kittyKeyboard = false;
    // answers the cell-size query with this (height, width); 0 for no answer
    int cellHeight = 0;
    int cellWidth = 0;
};

struct PtyRun {
    pid_t pid = -1;
    int master = -1;
    // the pseudo-terminal's device, for stty, and the test's own hold on it,
    // so that its settings outlive the program
    std::string device;
    int slave = -1;
    // stty -a before the program started
    std::string sttyBefore;
    PretendTerminal terminal;
    TerminalModel model{80, 25};
    // everything the program wrote
    std::string output;
    int exitCode = -1;
    // the signal that ended it, 0 for none
    int exitSignal = 0;
};

// Starts build/vistrel (or another program) in workDir in a new pseudo-terminal with env on top of
// the test's environment (DISPLAY and VISTREL_HOST removed first). The
// terminal's settings are a user's own, not the defaults (Backspace sends
// 08h, control characters are not echoed as ^X), so that a program that
// restores the defaults instead of what it found is seen.
bool startInPty(PtyRun& run, const std::filesystem::path& workDir,
                const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env,
                const PretendTerminal& terminal = {}, const std::string& program = VISTREL_BINARY);
// Writes bytes as typed.
void typeBytes(PtyRun& run, const std::string& bytes);
// Reads output (answering the program's questions) until done() holds and no
// output has come for quietMs, or seconds pass; whether done() held.
bool readUntil(PtyRun& run, const std::function<bool()>& done, double seconds, int quietMs = 250);
// Reads the rest of the output and waits for the program to end, up to
// seconds (then it is killed); false when it did not end by itself.
bool waitForEnd(PtyRun& run, double seconds);
// Resizes the pseudo-terminal (the kernel sends SIGWINCH) and the model.
void resizePty(PtyRun& run, int columns, int rows);
// stty -a of the pseudo-terminal.
std::string sttyState(const PtyRun& run);
// Ends a run still going and closes the terminal.
void closePty(PtyRun& run);

// The model's 80 x 25 cells at the centre of its screen, as rows of UTF-8.
std::vector<std::string> centredRows(const TerminalModel& model);
