// Process entry: power the emulated PC on, start the host VISTREL_HOST names,
// hand the DOS program its argument vector.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/arguments.h"
#include "host/hosts.h"
#include "platform/emulated_pc.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
    powerOnPc();
    const char* host = std::getenv("VISTREL_HOST");
    std::string choice = (host == nullptr || *host == '\0') ? "sdl" : host;
    if (choice == "headless") {
        if (!startHeadlessHost()) {
            return 2;
        }
    } else if (choice == "sdl") {
        if (!startSdlHost()) {
            return 1;
        }
    } else {
        std::fprintf(stderr, "vistrel: VISTREL_HOST=%s is not a host (sdl or headless)\n",
                     choice.c_str());
        return 2;
    }
    std::vector<std::string> arguments = translateArguments(argc, argv);
    std::vector<char*> vector;
    for (std::string& argument : arguments) {
        vector.push_back(argument.data());
    }
    vector.push_back(nullptr);
    runVistrel(static_cast<int>(arguments.size()), vector.data());
}
