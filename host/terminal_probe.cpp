// The terminal's answers to the host's questions at start. The questions go
// out together; terminals answer in order, and all of them answer Primary
// Device Attributes, so its answer ends the wait (a terminal that answers
// nothing at all costs the full timeout once).
#include "host/terminal_probe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/terminal_session.h"
#include "host/timer_ticks.h"

namespace {

constexpr uint64_t ProbeTimeoutNs = 1'500'000'000;
// kitty's answer to a query for an image of one pixel: "i=31;OK".
constexpr int ProbeImageId = 31;
constexpr int SixelAttribute = 4;

bool environmentHas(const char* name, const char* part) {
    const char* value = std::getenv(name);
    return value != nullptr && std::strstr(value, part) != nullptr;
}

// A tmux command's first line of output; empty when it failed. The command
// is fixed text: nothing from outside goes into it.
std::string tmuxAnswer(const char* command) {
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr)
        return {};
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0 || !got)
        return {};
    std::string answer = line;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    return answer;
}

void takeAnswer(const TerminalEvent& event, TerminalAbilities& abilities,
                std::vector<TerminalEvent>& typed) {
    switch (event.kind) {
    case TerminalEventKind::DeviceAttributes:
        abilities.answered = true;
        for (size_t i = 1; i < event.values.size(); ++i)
            abilities.sixel = abilities.sixel || event.values[i] == SixelAttribute;
        break;
    case TerminalEventKind::GraphicsReply:
        if (event.text.find("i=" + std::to_string(ProbeImageId)) != std::string::npos &&
            event.text.find(";OK") != std::string::npos)
            abilities.kittyGraphics = true;
        break;
    case TerminalEventKind::KeyboardFlags:
        abilities.kittyKeyboard = true;
        break;
    case TerminalEventKind::CellSize:
        if (event.values.size() == 2 && event.values[0] > 0 && event.values[1] > 0) {
            abilities.cellHeight = event.values[0];
            abilities.cellWidth = event.values[1];
        }
        break;
    default:
        typed.push_back(event);
        break;
    }
}

} // namespace

void readTmuxPane(TerminalAbilities& abilities) {
    const std::string pane = tmuxAnswer("tmux display-message -p '#{pane_left} #{pane_top}'");
    int left = 0;
    int top = 0;
    if (std::sscanf(pane.c_str(), "%d %d", &left, &top) == 2) {
        abilities.paneLeft = left;
        abilities.paneTop = top;
    }
}

TerminalAbilities probeTerminal(TerminalInput& input, std::vector<TerminalEvent>& typed) {
    TerminalAbilities abilities;
    abilities.tmux = std::getenv("TMUX") != nullptr && *std::getenv("TMUX") != '\0';
    std::string questions;
    // The Linux console knows no string sequences and would show the query
    // as text.
    const char* term = std::getenv("TERM");
    const bool linuxConsole = term != nullptr && std::strncmp(term, "linux", 5) == 0;
    if (!abilities.tmux && !linuxConsole)
        questions += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    questions += "\x1b[?u\x1b[16t\x1b[c";
    writeTerminal(questions);

    const uint64_t endNs = monotonicNs() + ProbeTimeoutNs;
    std::vector<TerminalEvent> events;
    char buffer[512];
    while (!abilities.answered) {
        const uint64_t nowNs = monotonicNs();
        if (nowNs >= endNs || terminalSignals.pending != 0)
            break;
        if (!waitForTerminalInput(static_cast<int>((endNs - nowNs) / 1'000'000 + 1)))
            continue;
        const size_t got = readTerminal(buffer, sizeof buffer);
        events.clear();
        readTerminalBytes(input, buffer, got, events);
        for (const TerminalEvent& event : events)
            takeAnswer(event, abilities, typed);
    }

    if (abilities.tmux) {
        // tmux answers the device attributes itself (4 only where it was
        // built to pass sixel on); kitty images need its passthrough and a
        // kitty outside.
        abilities.passthrough =
            tmuxAnswer("tmux show-options -Apv allow-passthrough 2>/dev/null") == "on";
        const std::string outside = tmuxAnswer("tmux display-message -p '#{client_termname}'");
        abilities.kittyGraphics =
            abilities.passthrough && outside.find("kitty") != std::string::npos;
        readTmuxPane(abilities);
    }
    return abilities;
}

bool choosePictureForm(const TerminalAbilities& abilities, PictureForm& form, std::string& error) {
    const char* chosen = std::getenv("VISTREL_TERMINAL_GRAPHICS");
    if (chosen != nullptr && *chosen != '\0') {
        if (std::strcmp(chosen, "kitty") == 0) {
            form = PictureForm::Kitty;
        } else if (std::strcmp(chosen, "sixel") == 0) {
            form = PictureForm::Sixel;
        } else if (std::strcmp(chosen, "blocks") == 0) {
            form = PictureForm::Blocks;
        } else {
            error = "VISTREL_TERMINAL_GRAPHICS must be kitty, sixel or blocks";
            return false;
        }
        return true;
    }
    form = abilities.kittyGraphics ? PictureForm::Kitty
           : abilities.sixel       ? PictureForm::Sixel
                                   : PictureForm::Blocks;
    return true;
}

bool trueColourTerminal() {
    return environmentHas("COLORTERM", "truecolor") || environmentHas("COLORTERM", "24bit") ||
           environmentHas("TERM", "kitty") || environmentHas("TERM", "direct") ||
           std::getenv("MLTERM") != nullptr || std::getenv("KITTY_WINDOW_ID") != nullptr;
}
