// The page's process entry: drive C: and the working directory are the
// folder the page put the dropped files in, and the program starts as
// `vistrel` without arguments does, on the selection screen.
#include <unistd.h>

#include <cstdlib>

#include "host/web/web_host.h"
#include "platform/power_on.h"
#include "shell/entry.h"

namespace {

// Where page.js writes the files of drive C: in the module's memory file system.
constexpr char DriveFolder[] = "/drop";

} // namespace

int main() {
    setenv("VISTREL_ROOT", DriveFolder, 1);
    if (chdir(DriveFolder) != 0)
        return 1;
    powerOnPc();
    startWebHost();
    char name[] = "vistrel";
    char* arguments[] = {name, nullptr};
    runVistrel(1, arguments);
}
