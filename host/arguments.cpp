// Host paths on the command line turned into the DOS paths of drive C:.
#include "host/arguments.h"

#include <cstdio>

#include "platform/dos_names.h"

namespace {

bool isHostAbsolutePath(const std::string& text) {
    return text.size() > 1 && text[0] == '/' && text.find('/', 1) != std::string::npos;
}

// What the program takes for an option: the rest it takes for file arguments.
bool isOption(const std::string& argument) {
    return !argument.empty() && (argument[0] == '-' || argument[0] == '/');
}

} // namespace

std::string translateArgument(const std::string& argument) {
    if (isHostAbsolutePath(argument)) {
        return hostToDosPath(argument);
    }
    if (!argument.empty() && argument[0] == '@' && isHostAbsolutePath(argument.substr(1))) {
        std::string translated(1, '@');
        return translated.append(hostToDosPath(argument.substr(1)));
    }
    return argument;
}

std::vector<std::string> translateArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    int fileArguments = 0;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(i == 0 ? std::string(argv[0]) : translateArgument(argv[i]));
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
    return arguments;
}
