// Parsing of the headless host's script. A line whose first non-blank is `#`
// is a comment; other commands take a trailing ` # comment` too, except
// `type`, which types the whole rest of its line.
#include "host/headless_script.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/keyboard.h"

namespace {

constexpr uint32_t LargestTicks = 1000000000;

struct NamedKey {
    // the script's name of the key, matched without regard to case
    const char* name;
    // its BIOS code, scan code high, character low
    uint16_t code;
};
constexpr std::array<NamedKey, 24> NamedKeys = {{
    {"ESC", KeyEscape}, {"ENTER", KeyEnter}, {"SPACE", KeySpace},   {"BACKSPACE", KeyBackspace},
    {"TAB", KeyTab},    {"F1", KeyF1},       {"F2", KeyF2},         {"F3", KeyF3},
    {"F4", KeyF4},      {"F5", KeyF5},       {"F6", KeyF6},         {"F7", KeyF7},
    {"F8", KeyF8},      {"F9", KeyF9},       {"F10", KeyF10},       {"HOME", KeyHome},
    {"END", KeyEnd},    {"PGUP", KeyPageUp}, {"PGDN", KeyPageDown}, {"UP", KeyUp},
    {"DOWN", KeyDown},  {"LEFT", KeyLeft},   {"RIGHT", KeyRight},   {"ESCAPE", KeyEscape},
}};

bool endsWith(const std::string& text, const char* suffix) {
    std::string tail = suffix;
    return text.size() > tail.size() &&
           strcasecmp(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
}

bool parseTicks(const std::string& word, uint32_t& ticks) {
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    unsigned long long value = std::strtoull(word.c_str(), nullptr, 10);
    if (errno != 0 || value > LargestTicks) {
        return false;
    }
    ticks = static_cast<uint32_t>(value);
    return true;
}

// Words of a line with any trailing " # comment" dropped.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        if (word[0] == '#') {
            break;
        }
        words.push_back(word);
    }
    return words;
}

// One command; an empty error means the line was good.
ScriptCommand parseLine(const std::string& line, int number, std::string& error) {
    ScriptCommand command;
    command.line = number;
    size_t start = line.find_first_not_of(" \t");
    size_t end = line.find_first_of(" \t", start);
    std::string name = line.substr(start, end - start);
    if (name == "type") {
        command.kind = ScriptCommandKind::Keys;
        std::string text = end == std::string::npos ? "" : line.substr(end + 1);
        for (char c : text) {
            uint16_t code = characterKeyCode(static_cast<uint8_t>(c));
            if (code == 0) {
                error = "a character no key types in 'type'";
                return command;
            }
            command.keys.push_back(code);
        }
        return command;
    }
    std::vector<std::string> words = wordsOf(line);
    auto arguments = words.size() - 1;
    if (name == "key") {
        command.kind = ScriptCommandKind::Keys;
        if (arguments == 0) {
            error = "'key' names no key";
        }
        for (size_t i = 1; i < words.size() && error.empty(); ++i) {
            uint16_t code = scriptKeyCode(words[i]);
            if (code == 0) {
                error = "unknown key name '" + words[i] + "'";
            }
            command.keys.push_back(code);
        }
    } else if (name == "wait") {
        command.kind = ScriptCommandKind::Wait;
        if (arguments != 1 || !parseTicks(words[1], command.ticks)) {
            error = "'wait' takes one number of ticks";
        }
    } else if (name == "idle") {
        command.kind = ScriptCommandKind::Idle;
        if (arguments != 0) {
            error = "'idle' takes nothing";
        }
    } else if (name == "hold") {
        command.kind = ScriptCommandKind::Hold;
        if (arguments != 2 || (words[1] != "lshift" && words[1] != "rshift") ||
            !parseTicks(words[2], command.ticks)) {
            error = "'hold' takes lshift or rshift and a number of ticks";
        } else {
            command.shiftBit = words[1] == "lshift" ? LeftShiftDown : RightShiftDown;
        }
    } else if (name == "capture") {
        if (arguments == 1 && endsWith(words[1], ".png")) {
            command.kind = ScriptCommandKind::CapturePng;
        } else if (arguments == 1 && endsWith(words[1], ".json")) {
            command.kind = ScriptCommandKind::CaptureJson;
        } else {
            error = "'capture' takes one file name ending in .png or .json";
        }
        if (error.empty()) {
            command.file = words[1];
        }
    } else {
        error = "unknown command '" + name + "'";
    }
    return command;
}

} // namespace

uint16_t scriptKeyCode(const std::string& name) {
    if (name.size() == 1) {
        return characterKeyCode(static_cast<uint8_t>(name[0]));
    }
    for (const NamedKey& key : NamedKeys) {
        if (strcasecmp(key.name, name.c_str()) == 0) {
            return key.code;
        }
    }
    return 0;
}

bool parseScript(const std::string& text, std::vector<ScriptCommand>& commands,
                 std::string& error) {
    commands.clear();
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        std::string problem;
        ScriptCommand command = parseLine(line, number, problem);
        if (!problem.empty()) {
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
        commands.push_back(std::move(command));
    }
    return true;
}

bool readScriptFile(const char* path, std::string& text, std::string& error) {
    text.clear();
    // Opened without waiting, so that a FIFO with no writer is refused, not waited on.
    int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        error = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error = "is a directory, not a script file";
    } else if (!S_ISREG(info.st_mode)) {
        error = "is not a regular file (a FIFO or a device), not a script file";
    } else if (info.st_size > LargestScriptBytes) {
        error = "is bigger than 16 MiB, too big for a script";
    }
    if (!error.empty()) {
        close(descriptor);
        return false;
    }
    char buffer[65536];
    for (;;) {
        ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::strerror(errno);
            break;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
        // A file that grows while it is read is held to the same limit.
        if (static_cast<long long>(text.size()) > LargestScriptBytes) {
            error = "is bigger than 16 MiB, too big for a script";
            break;
        }
    }
    close(descriptor);
    return error.empty();
}
