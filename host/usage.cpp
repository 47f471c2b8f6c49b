// The host's own answers to --help and --version.
#include "host/usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* Usage =
    "Usage: vistrel [options] [file... | pattern | directory | @slidefile | -]\n"
    "A full-screen GIF viewer: a DOS program for EGA and VGA on an emulated PC.\n"
    "\n"
    "A file shows that picture; several files, a quoted pattern ('*.gif'), a\n"
    "directory or nothing open the selection screen; @name plays the slide file\n"
    "name.sld; - shows a GIF read from standard input (curl ... | vistrel -).\n"
    "Host paths, relative or absolute, are turned into DOS names of drive C:.\n"
    "\n"
    "Options (after - or /, first letter only):\n"
    "  v  VGA 640 x 480 (mode 18)      t  Tseng 640 x 480 (mode 37)\n"
    "  a  Ahead 640 x 480 (mode 38)    g  Genoa 640 x 480 (mode 115)\n"
    "  m###  BIOS mode ### for 640 x 480\n"
    "  e  EGA mode 16, no VEGA search  f  no expansion, 350 lines only\n"
    "  --help, -h  this text           --version  the version\n"
    "  --  ends the options: a file named -x.gif may follow\n"
    "\n"
    "Keys of the selection screen:\n"
    "  cursor keys, Home, End, PgUp, PgDn  move     SPACE  select or unselect\n"
    "  ENTER, F10  show the selection (or the file under the cursor)\n"
    "  F1 help  F2 delay  F3/F4 layout  F5-F8 sort  F9 header  ESC exit\n"
    "  left / right shift  scroll a tall picture up / down\n"
    "\n"
    "Settings (environment): VISTREL_ROOT (host directory of drive C:, default /),\n"
    "VISTREL_HOST (sdl, terminal or headless), VISTREL_ADAPTER (vga, ega or vega),\n"
    "VISTREL_DOS_MEMORY_KB, VISTREL_SCALE, VISTREL_FULLSCREEN, VISTREL_FONT,\n"
    "VISTREL_TERMINAL_GRAPHICS (kitty, sixel or blocks),\n"
    "VISTREL_SCRIPT (headless: a script file), VISTREL_MAX_TICKS.\n"
    "\n"
    "More in the manual page: man vistrel\n";

// A full device or a closed pipe is said on standard error: the shell sees
// exit code 1 and the user why.
bool printText(const char* text) {
    errno = 0;
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) {
        return true;
    }
    std::fprintf(stderr, "vistrel: cannot write to standard output: %s\n",
                 errno != 0 ? std::strerror(errno) : "write error");
    return false;
}

} // namespace

bool printUsage() {
    return printText(Usage);
}

bool printVersion() {
    return printText("vistrel 2.0\n");
}
