// The window's title from the emulated screen and the hooks. Host names are
// shown as the host has them, so a long or non-ASCII name reads as in a file
// manager; the DOS screen itself keeps its 8.3 aliases.
#include "host/sdl_title.h"

#include <string>

#include "platform/dos_names.h"
#include "platform/emulated_pc.h"
#include "platform/text_screen.h"

namespace {

constexpr const char* TitleStart = "Vistrel - ";
constexpr int StatusRow = 24;
// the status line's full format: base name right-aligned in 0-7, extension in 8-11
constexpr int BaseNameCells = 8;
constexpr int ExtensionCells = 4;

struct TitleState {
    // host directory of the last directory search
    std::string searchedDirectory;
    // host path of the file opened last, and of the one last on the screen
    std::string openedPath;
    std::string shownPath;
    // the list's entry the title was last made for
    std::string listedName;
    std::string title = "Vistrel";
};
TitleState titleState;

char cellCharacter(int column, int row) {
    return static_cast<char>(
        emulatedPc.text.cells[static_cast<size_t>(row * TextColumns + column) * 2]);
}

std::string trimmedCells(int column, int count, int row) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += cellCharacter(column + i, row);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Row 0 of the list: the count in columns 0-2, then " Files.".
bool listIsShown() {
    if (emulatedPc.display.graphics)
        return false;
    static constexpr char Files[] = " Files.";
    for (int i = 0; Files[i] != '\0'; ++i)
        if (cellCharacter(3 + i, 0) != Files[i])
            return false;
    return true;
}

// The drive keeps every DOS name it gave out for the run, so a listed name
// is looked up there: no directory is read again.
std::string hostNameOfListed(const std::string& dosName) {
    DosDirectoryEntry entry;
    return findDosEntry(titleState.searchedDirectory, dosName, entry) ? entry.hostName : dosName;
}

} // namespace

void noteDirectorySearched(const char* hostDirectory) {
    TitleState& state = titleState;
    if (state.searchedDirectory == hostDirectory)
        return;
    state.searchedDirectory = hostDirectory;
    state.listedName.clear();
}

void noteFileOpened(const char* dosPath) {
    std::string hostPath;
    bool directory = false;
    titleState.openedPath = resolveDosPath(dosPath, hostPath, directory) ? hostPath : dosPath;
}

void notePaletteLoaded() {
    titleState.shownPath = titleState.openedPath;
}

std::string listedNameUnderCursor() {
    if (!listIsShown())
        return {};
    const std::string base = trimmedCells(0, BaseNameCells, StatusRow);
    if (base.empty())
        return {};
    return base + trimmedCells(BaseNameCells, ExtensionCells, StatusRow);
}

const std::string& currentWindowTitle() {
    TitleState& state = titleState;
    if (emulatedPc.display.graphics) {
        state.listedName.clear();
        if (!state.shownPath.empty())
            state.title = TitleStart + state.shownPath;
        return state.title;
    }
    const std::string listed = listedNameUnderCursor();
    if (!listed.empty() && listed != state.listedName) {
        state.listedName = listed;
        state.title = TitleStart + hostNameOfListed(listed);
    }
    return state.title;
}
