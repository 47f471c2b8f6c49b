// What the terminal can do, asked of the terminal itself: the kitty graphics
// query, the kitty keyboard query, the cell size and Primary Device Attributes
// (4 among them for sixel), all sent at once and answered in order, so that the
// device attributes, which every terminal answers, close the answers. Inside
// tmux, tmux itself says what the terminal outside is and whether it lets
// images through.
#pragma once

#include <string>
#include <vector>

#include "host/terminal_input.h"

enum class PictureForm : uint8_t { Kitty, Sixel, Blocks };

struct TerminalAbilities {
    bool kittyGraphics = false;
    bool sixel = false;
    bool kittyKeyboard = false;
    // the terminal answered the device attributes question at all
    bool answered = false;
    // from the cell-size answer, 0 when none came
    int cellWidth = 0;
    int cellHeight = 0;
    // inside tmux: where the pane is in the terminal outside (0-based cells)
    bool tmux = false;
    bool passthrough = false;
    int paneLeft = 0;
    int paneTop = 0;
};

// Asks and reads the answers for up to a second and a half; keys the user
// typed meanwhile go to typed. Needs raw mode.
TerminalAbilities probeTerminal(TerminalInput& input, std::vector<TerminalEvent>& typed);

// Where the pane is in tmux's own terminal, asked again after a resize.
void readTmuxPane(TerminalAbilities& abilities);

// VISTREL_TERMINAL_GRAPHICS (kitty, sixel or blocks) when set, else the best
// form the terminal takes. False, with a reason, for another value.
bool choosePictureForm(const TerminalAbilities& abilities, PictureForm& form, std::string& error);

// 24-bit colour: COLORTERM says truecolor or 24bit, or the terminal is kitty
// or mlterm, which take it without saying.
bool trueColourTerminal();
