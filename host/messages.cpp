// The host's lines on standard error that follow the program's messages.
#include "host/messages.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "host/arguments.h"
#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/memory.h"

namespace {

// The list of the selection screen holds this many files.
constexpr size_t ListCapacity = 880;
// How the program's decode messages set a name before them.
constexpr const char* NameSeparator = ":  ";
constexpr const char* NoMatchingFiles = "No matching files";
constexpr const char* UnrecognizedOption = "Unrecognized option ";
constexpr const char* CannotOpenSlideFile = "Cannot open slide file ";

struct MessageWatch {
    CommandLine line;
    // the cut of the list has been told
    bool cutTold = false;
};
MessageWatch watch;

std::string workingDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// The same file on the host (links and different spellings of one path alike).
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first;
    struct stat second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string typedForMessage(const std::string& typed) {
    return typed == "-" ? "standard input" : typed;
}

// The host file behind a DOS path as the user knows it: the argument as
// typed when it is that file, else its host path, relative to the working
// directory when it lies below it.
std::string hostNameFor(const std::string& dosPath) {
    std::string hostPath;
    bool directory = false;
    if (!resolveDosPath(dosPath.c_str(), hostPath, directory) &&
        !(appendApplies(dosPath.c_str()) &&
          resolveDosPath(dosPath.c_str(), hostPath, directory, true))) {
        return dosPath;
    }
    const CommandLine& line = watch.line;
    if (!line.typedFile.empty() && line.typedFile != "-" && sameFile(line.typedFile, hostPath)) {
        return line.typedFile;
    }
    for (const auto& [listed, hostFile] : emulatedPc.drive.z.givenFiles) {
        if (hostFile == hostPath) {
            for (const auto& [name, typed] : line.typedOfListed) {
                if (name == listed) {
                    return typedForMessage(typed);
                }
            }
        }
    }
    if (hostPath.rfind("/proc/self/fd/", 0) == 0) {
        return "standard input";
    }
    const std::string cwd = workingDirectory();
    if (!cwd.empty() && cwd != "/" && hostPath.compare(0, cwd.size() + 1, cwd + "/") == 0) {
        return hostPath.substr(cwd.size() + 1);
    }
    return hostPath;
}

// The program's message as a Linux line says it: "Not a GIF File" becomes
// "not a GIF file" (capitalised words lower case, upper-case ones kept).
std::string lineWording(const std::string& message) {
    std::string wording = message;
    for (size_t i = 0; i < wording.size(); ++i) {
        bool wordStart = i == 0 || wording[i - 1] == ' ';
        bool capitalised =
            wording[i] >= 'A' && wording[i] <= 'Z' &&
            (i + 1 >= wording.size() || (wording[i + 1] >= 'a' && wording[i + 1] <= 'z'));
        if (wordStart && capitalised) {
            wording[i] = static_cast<char>(wording[i] - 'A' + 'a');
        }
    }
    return wording;
}

void say(const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "vistrel: %s\n", printable(text).c_str());
}

// A decode message, with the picture's DOS path in front or (in a slide
// show) without one: then it concerns the file opened last.
void noteMessage(const char* text) {
    std::string message = text;
    std::string dosPath = emulatedPc.handles.lastOpenedPath;
    size_t separator = message.find(NameSeparator);
    if (separator != std::string::npos) {
        dosPath = message.substr(0, separator);
        message = message.substr(separator + std::strlen(NameSeparator));
    }
    if (message.empty()) {
        return;
    }
    say(hostNameFor(dosPath) + ": " + lineWording(message));
}

void noteNoMatch() {
    const CommandLine& line = watch.line;
    if (line.slideFile) {
        say("@" + line.typedFile + ": no line of the slide file names a picture that is there");
    } else if (line.severalFiles) {
        say(line.filesLeftOut == line.filesGiven ? "none of the files given could be listed"
                                                 : "the files given are gone");
    } else if (!line.typedFile.empty()) {
        say(typedForMessage(line.typedFile) + ": no matching files");
    } else {
        say("no .gif files in the working directory " + workingDirectory() + " (nor in \\GIF\\)");
    }
}

void noteEnd(const char* text, int code) {
    if (code == 0) {
        return;
    }
    std::string lastLine = text;
    if (lastLine == NoMatchingFiles) {
        noteNoMatch();
    } else if (lastLine.rfind(UnrecognizedOption, 0) == 0) {
        say("unrecognized option " + lastLine.substr(std::strlen(UnrecognizedOption)) +
            "; see vistrel --help");
    } else if (lastLine.rfind(CannotOpenSlideFile, 0) == 0) {
        say("@" + watch.line.typedFile + ": cannot open it as a slide file");
    }
}

void notePatternMatched(size_t matches) {
    if (watch.cutTold || watch.line.slideFile || matches <= ListCapacity) {
        return;
    }
    watch.cutTold = true;
    say(std::to_string(matches) + " files match, more than the " + std::to_string(ListCapacity) +
        " the list holds: " + std::to_string(matches - ListCapacity) +
        " are left out; a narrower pattern or a sub-directory shows them");
}

// A pass through the slide file that opened no picture would show a blank
// screen for ever: the run ends as a file argument that matches nothing does.
void noteStreamRewound(bool filesOpened) {
    if (filesOpened || !watch.line.slideFile) {
        return;
    }
    writeLine(NoMatchingFiles);
    exitProgram(1);
}

// Bytes of a well-formed UTF-8 sequence starting at text[at], or 0.
size_t utf8Length(const std::string& text, size_t at) {
    auto byte = static_cast<unsigned char>(text[at]);
    size_t length = byte < 0x80         ? 1
                    : (byte >> 5) == 6  ? 2
                    : (byte >> 4) == 14 ? 3
                    : (byte >> 3) == 30 ? 4
                                        : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string printable(const std::string& text) {
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        size_t length = utf8Length(text, at);
        auto byte = static_cast<unsigned char>(text[at]);
        bool control =
            byte < 0x20 || byte == 0x7F ||
            (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0);
        if (length == 0 || control) {
            shown += '?';
            at += length == 0 ? 1 : length;
            continue;
        }
        shown.append(text, at, length);
        at += length;
    }
    return shown;
}

void watchProgramMessages(const CommandLine& line) {
    watch = MessageWatch{};
    watch.line = line;
    hostHooks.messageAwaitsKey = noteMessage;
    hostHooks.programEnds = noteEnd;
    hostHooks.patternMatched = notePatternMatched;
    hostHooks.textStreamRewound = noteStreamRewound;
}
