// The page's process entry: drive C: and the working directory are the
// folder the page put the dropped files in, and the program starts as
// `vistrel` without arguments does, on the selection screen, unless the
// page's address gave it arguments (DOS forms only: /v, @DEMO, ROSE).
#include <unistd.h>

#include <cstdlib>

#include "host/web/web_host.h"
#include "platform/power_on.h"
#include "shell/entry.h"

namespace {

// Where page.js writes the files of drive C: in the module's memory file system.
constexpr char DriveFolder[] = "/drop";

} // namespace

int main(int argc, char** argv) {
    setenv("VISTREL_ROOT", DriveFolder, 1);
    if (chdir(DriveFolder) != 0)
        return 1;
    powerOnPc();
    startWebHost();
    // The program's own name, not Emscripten's stand-in for it.
    char name[] = "vistrel";
    argv[0] = name;
    runVistrel(argc, argv);
}
