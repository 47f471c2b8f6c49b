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

namespace {

constexpr char32_t Replacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character of a valid UTF-8 sequence at bytes[at] and its length, or
// length 0 where none begins there (stray, overlong, surrogate, too large).
char32_t decodeUtf8(const std::string& bytes, size_t at, size_t& length) {
    const auto lead = static_cast<uint8_t>(bytes[at]);
    length = lead < 0x80           ? 1
             : (lead >> 5) == 0x6  ? 2
             : (lead >> 4) == 0xE  ? 3
             : (lead >> 3) == 0x1E ? 4
                                   : 0;
    if (length == 0 || at + length > bytes.size()) {
        length = 0;
        return 0;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) {
            length = 0;
            return 0;
        }
        c = c << 6 | (next & 0x3F);
    }
    static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < Least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        length = 0;
    return c;
}

bool printable(char32_t c) {
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
}

} // namespace

std::string displayableTitle(const std::string& bytes) {
    std::string out;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t length = 0;
        char32_t c = decodeUtf8(bytes, at, length);
        if (length == 0) {
            c = static_cast<uint8_t>(bytes[at]);
            length = 1;
        }
        appendUtf8(out, printable(c) ? c : Replacement);
        at += length;
    }
    return out;
}

std::string latin1Title(const std::string& utf8) {
    std::string out;
    size_t at = 0;
    while (at < utf8.size()) {
        size_t length = 0;
        const char32_t c = decodeUtf8(utf8, at, length);
        if (length == 0)
            length = 1;
        out += c != 0 && c <= 0xFF ? static_cast<char>(c) : '?';
        at += length;
    }
    return out;
}
