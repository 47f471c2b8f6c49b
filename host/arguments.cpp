// Host paths on the command line turned into the DOS paths of drive C:.
#include "host/arguments.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/dos_names.h"

namespace {

bool existsOnHost(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The digits after /m make the decimal mode option, never a path.
bool isModeOption(const std::string& text) {
    return text.size() > 2 && (text[1] == 'm' || text[1] == 'M') &&
           text.find_first_not_of("0123456789", 2) == std::string::npos;
}

// A host path as Linux reads it, as opposed to a DOS option such as /v or a
// DOS form such as sub\PIC.GIF: an absolute path of two components or more;
// a top-level one that exists (/photos), unless it is one option letter or
// the mode option; or a relative path whose first component exists in the
// working directory (long names, blanks and dots included).
bool isHostPath(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    if (text[0] == '/') {
        if (text.find('/', 1) != std::string::npos) {
            return true;
        }
        return text.size() > 2 && !isModeOption(text) && existsOnHost(text);
    }
    std::string first = text.substr(0, text.find('/'));
    return first == "." || first == ".." || existsOnHost(first);
}

// What the program takes for an option: the rest it takes for file arguments.
bool isOption(const std::string& argument) {
    return !argument.empty() && (argument[0] == '-' || argument[0] == '/');
}

std::string rootForMessage() {
    const char* root = std::getenv("VISTREL_ROOT");
    return (root == nullptr || *root == '\0') ? "/" : root;
}

} // namespace

bool translateArgument(const std::string& argument, std::string& translated) {
    bool slideFile = !argument.empty() && argument[0] == '@';
    std::string path = slideFile ? argument.substr(1) : argument;
    if (!isHostPath(path)) {
        translated = argument;
        return true;
    }
    std::string dosPath;
    if (!hostToDosPath(path, dosPath)) {
        return false;
    }
    translated = slideFile ? "@" + dosPath : dosPath;
    return true;
}

bool translateArguments(int argc, char** argv, std::vector<std::string>& arguments) {
    arguments.clear();
    int fileArguments = 0;
    for (int i = 0; i < argc; ++i) {
        std::string translated = argv[i];
        if (i > 0 && !translateArgument(argv[i], translated)) {
            std::fprintf(stderr,
                         "vistrel: %s lies outside VISTREL_ROOT=%s, the directory drive C: "
                         "stands on\n",
                         argv[i], rootForMessage().c_str());
            return false;
        }
        arguments.push_back(translated);
        if (i > 0 && !isOption(arguments.back())) {
            ++fileArguments;
        }
    }
    if (fileArguments > 1) {
        std::fprintf(stderr,
                     "vistrel: only the first of %d files is shown, the rest were ignored; "
                     "quote a pattern (vistrel '*.gif') or name a directory to open the list\n",
                     fileArguments);
    }
    return true;
}
