// The command line read Linux style, and host paths turned into the DOS
// paths of drive C: (or Z:) before the program sees its argument vector.
#include "host/arguments.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/ending_signals.h"
#include "host/messages.h"
#include "platform/dos_names.h"
#include "platform/emulated_pc.h"

namespace {

// The longest DOS path the program takes whole: its file argument is read
// to 80 characters and the directory part to 65, so a longer one is reached
// through drive Z: instead.
constexpr size_t LongestDosPath = 64;
// What the program reads of standard input at most: a picture far larger
// than any 640 x 480 screen shows.
constexpr size_t StandardInputLimit = size_t{256} << 20;
// The name standard input is listed and shown under on drive Z:.
constexpr const char* StandardInputName = "stdin.gif";

bool existsOnHost(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool isOptionPrefix(char c) {
    return c == '-' || c == '/';
}

// The forms the program's options take and nothing else: a prefix and one
// character (a letter it knows or not: an unknown one it names itself), or
// m with an optional sign and digits.
bool hasOptionForm(const std::string& text) {
    if (text.size() < 2 || !isOptionPrefix(text[0])) {
        return false;
    }
    if (text.size() == 2) {
        return true;
    }
    if (text[1] != 'm' && text[1] != 'M') {
        return false;
    }
    size_t digits = (text[2] == '+' || text[2] == '-') ? 3 : 2;
    return text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// An argument the program takes for an option. With `/`, only what has an
// option's form: anything else is a Linux path (/garbage.gif, /photos). With
// `-`, the program's own reading (only the first letter counts: -vga is -v),
// unless it cannot be an option and is plainly a file: it has a dot, or it
// names an existing host file (a shell's *.gif gives -dash.gif so).
bool isOption(const std::string& text) {
    if (hasOptionForm(text)) {
        return true;
    }
    if (text.size() < 2 || text[0] != '-') {
        return false;
    }
    return text.find('.') == std::string::npos && !existsOnHost(text);
}

// A file argument that is a host path as Linux reads it, as opposed to a DOS
// form such as rose or sub\PIC.GIF: an absolute path (options never get
// here: after `--` even /v is one), or a relative path whose first component
// exists in the working directory (long names, blanks and dots included).
bool isHostPath(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    if (text[0] == '/') {
        return true;
    }
    std::string first = text.substr(0, text.find('/'));
    return first == "." || first == ".." || existsOnHost(first);
}

std::string rootForMessage() {
    const char* root = std::getenv("VISTREL_ROOT");
    return (root == nullptr || *root == '\0') ? "/" : root;
}

void refuseOutside(const std::string& typed) {
    std::fprintf(stderr,
                 "vistrel: %s lies outside VISTREL_ROOT=%s, the directory drive C: stands on\n",
                 printable(typed).c_str(), printable(rootForMessage()).c_str());
}

std::string workingDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// The working directory lies on drive C: (its root or below).
bool workingDirectoryOnDriveC() {
    std::string dosPath;
    return hostToDosPath(".", dosPath);
}

// A host path made absolute and plain (no `.`, `..` or doubled slashes),
// without following links, as the user meant it.
std::string absoluteHostPath(const std::string& path) {
    std::string joined = path[0] == '/' ? path : workingDirectory() + "/" + path;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos) {
            end = joined.size();
        }
        std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string plain;
    for (const std::string& part : parts) {
        plain += "/" + part;
    }
    return plain.empty() ? "/" : plain;
}

// Standard input read whole into an anonymous memory file (no file is
// made): its path under /proc reads like a regular file of that content.
bool readStandardInput(std::string& hostPath) {
    if (isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "vistrel: - reads a GIF file from standard input, which is a "
                             "terminal; pipe one in (curl ... | vistrel -)\n");
        return false;
    }
#ifdef MFD_CLOEXEC
    int memory = memfd_create("vistrel standard input", MFD_CLOEXEC);
#else
    int memory = -1;
    errno = ENOSYS;
#endif
    if (memory < 0) {
        std::fprintf(stderr, "vistrel: cannot hold standard input: %s\n", std::strerror(errno));
        return false;
    }
    char buffer[65536];
    size_t total = 0;
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            // Ctrl+C at a pipe that never ends ends the wait for it.
            if (const int signal = pendingEndingSignal(); signal != 0) {
                std::exit(128 + signal);
            }
            continue;
        }
        if (got < 0) {
            std::fprintf(stderr, "vistrel: cannot read standard input: %s\n", std::strerror(errno));
            close(memory);
            return false;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<size_t>(got);
        if (total > StandardInputLimit) {
            std::fprintf(stderr,
                         "vistrel: standard input holds more than %zu MiB, more than "
                         "any picture the program shows\n",
                         StandardInputLimit >> 20);
            close(memory);
            return false;
        }
        for (ssize_t written = 0; written < got;) {
            ssize_t put = write(memory, buffer + written, static_cast<size_t>(got - written));
            if (put < 0 && errno != EINTR) {
                std::fprintf(stderr, "vistrel: cannot hold standard input: %s\n",
                             std::strerror(errno));
                close(memory);
                return false;
            }
            written += put > 0 ? put : 0;
        }
    }
    hostPath = "/proc/self/fd/" + std::to_string(memory);
    if (!existsOnHost(hostPath)) {
        std::fprintf(stderr, "vistrel: cannot hold standard input: /proc is not mounted\n");
        close(memory);
        return false;
    }
    return true;
}

// A listed name not yet taken among the given files: a second holiday.gif
// from another directory is listed as holiday (2).gif.
std::string uniqueListedName(const std::vector<std::pair<std::string, std::string>>& given,
                             const std::string& name) {
    auto taken = [&given](const std::string& candidate) {
        for (const auto& entry : given) {
            if (entry.first == candidate) {
                return true;
            }
        }
        return false;
    };
    if (!taken(name)) {
        return name;
    }
    size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos) {
        dot = name.size();
    }
    for (int number = 2;; ++number) {
        std::string candidate =
            name.substr(0, dot) + " (" + std::to_string(number) + ")" + name.substr(dot);
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

// Several files: each one that exists becomes an entry of drive Z:, which
// the program lists as a directory of its own. Files may lie anywhere on
// drive C: (and deeper than DOS reaches); one that is missing or no regular
// file is left out with a line saying so.
bool prepareSeveralFiles(const std::vector<std::string>& files, CommandLine& line) {
    std::vector<std::pair<std::string, std::string>> given;
    for (const std::string& typed : files) {
        std::string hostPath;
        std::string name;
        if (typed == "-") {
            if (!readStandardInput(hostPath)) {
                return false;
            }
            name = StandardInputName;
        } else {
            hostPath = absoluteHostPath(typed);
            std::string dosPath;
            if (!hostToDosPath(hostPath, dosPath)) {
                refuseOutside(typed);
                return false;
            }
            struct stat info;
            if (stat(hostPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
                std::fprintf(stderr, "vistrel: %s: %s; left out of the list\n",
                             printable(typed).c_str(),
                             !existsOnHost(hostPath) ? "no such file"
                             : S_ISDIR(info.st_mode) ? "a directory, not a picture file"
                                                     : "not a regular file");
                ++line.filesLeftOut;
                continue;
            }
            name = hostPath.substr(hostPath.rfind('/') + 1);
        }
        name = uniqueListedName(given, name);
        given.emplace_back(name, hostPath);
        line.typedOfListed.emplace_back(name, typed);
    }
    mountGivenFiles(given);
    line.severalFiles = true;
    // Every name, with or without an extension, is listed.
    line.arguments.push_back("Z:\\*.*");
    return true;
}

// A DOS path longer than the program takes: its directory becomes drive Z:
// (as SUBST makes one), and the path Z:\ and the final component.
void shortenDeepPath(std::string& dosPath) {
    if (dosPath.size() <= LongestDosPath) {
        return;
    }
    size_t cut = dosPath.find_last_of('\\');
    if (cut == std::string::npos) {
        return;
    }
    std::string directory = dosPath.substr(0, cut + 1);
    std::string hostDirectory;
    bool isDirectory = false;
    if (!resolveDosPath(directory.c_str(), hostDirectory, isDirectory) || !isDirectory ||
        !substituteDriveZ(hostDirectory)) {
        return;
    }
    dosPath = "Z:\\" + dosPath.substr(cut + 1);
}

// One file argument (a picture, pattern, directory or @slide file).
bool prepareOneFile(const std::string& argument, CommandLine& line) {
    line.slideFile = !argument.empty() && argument[0] == '@';
    line.typedFile = line.slideFile ? argument.substr(1) : argument;
    std::string handed;
    if (argument == "-") {
        std::string hostPath;
        if (!readStandardInput(hostPath)) {
            return false;
        }
        mountGivenFiles({{StandardInputName, hostPath}});
        handed = "Z:\\STDIN.GIF";
    } else if (!translateArgument(argument, handed)) {
        refuseOutside(line.typedFile);
        return false;
    }
    if (line.slideFile) {
        // A line not found from the working directory is looked for beside
        // the slide file, so a show started from elsewhere finds its pictures.
        emulatedPc.drive.appendStreamDirectory = true;
        std::string path = handed.substr(1);
        shortenDeepPath(path);
        handed = "@" + path;
    } else {
        shortenDeepPath(handed);
    }
    line.handedFile = handed;
    line.arguments.push_back(handed);
    return true;
}

} // namespace

HostAnswer hostAnswer(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            break;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return HostAnswer::Help;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            return HostAnswer::Version;
        }
    }
    return HostAnswer::None;
}

bool translateArgument(const std::string& argument, std::string& translated) {
    bool slideFile = !argument.empty() && argument[0] == '@';
    std::string path = slideFile ? argument.substr(1) : argument;
    std::string dosPath = path;
    if (isHostPath(path) && !hostToDosPath(path, dosPath)) {
        return false;
    }
    // A name that begins as an option would (./-x.gif), or as a slide file
    // (./@x.gif), is no option and no slide file.
    if (!slideFile && !dosPath.empty() && (isOptionPrefix(dosPath[0]) || dosPath[0] == '@')) {
        dosPath.insert(0, ".\\");
    }
    translated = slideFile ? "@" + dosPath : dosPath;
    return true;
}

bool prepareCommandLine(int argc, char** argv, CommandLine& line) {
    line = CommandLine{};
    line.arguments.push_back(argc > 0 ? argv[0] : "vistrel");
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument != "-" && isOption(argument)) {
            // The program reads its options up to its file argument only:
            // those after it are left out, as it would ignore them.
            if (files.empty()) {
                line.arguments.push_back(argument);
            }
            continue;
        }
        files.push_back(argument);
    }
    line.filesGiven = static_cast<int>(files.size());
    bool relative = files.empty();
    for (const std::string& file : files) {
        std::string path = !file.empty() && file[0] == '@' ? file.substr(1) : file;
        relative = relative || path.empty() || (path[0] != '/' && file != "-");
    }
    // From a working directory outside drive C:, no relative name (nor the
    // working directory's own list) means anything on the drive.
    if (relative && !workingDirectoryOnDriveC()) {
        refuseOutside("the working directory " + workingDirectory());
        return false;
    }
    if (files.empty()) {
        return true;
    }
    if (files.size() == 1 || files[0][0] == '@') {
        if (files.size() > 1) {
            std::fprintf(stderr,
                         "vistrel: a slide file plays alone; the %zu other "
                         "arguments after it were left out\n",
                         files.size() - 1);
        }
        return prepareOneFile(files[0], line);
    }
    return prepareSeveralFiles(files, line);
}
