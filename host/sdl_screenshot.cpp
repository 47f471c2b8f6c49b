// F12 in the window: the emulated screen at its own size (640 x 400 text,
// 640 x 350, 640 x 480) saved as the first free vistrel-NNNN.png of the
// current directory. The name is claimed with O_EXCL before anything is
// written, so no file is ever overwritten, not even one that another process
// makes at the same moment.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/png_writer.h"
#include "host/sdl_clock.h"
#include "host/sdl_host.h"

namespace {

constexpr int LargestNumber = 9999;

} // namespace

void saveScreenshot() {
    renderDisplay(sdlFrame, cursorPhaseOn(monotonicNs()));
    char name[32];
    for (int number = 1; number <= LargestNumber; ++number) {
        std::snprintf(name, sizeof name, "vistrel-%04d.png", number);
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        close(fd);
        std::string error;
        if (!writeFramePng(name, sdlFrame, error)) {
            unlink(name);
            std::fprintf(stderr, "vistrel: no screenshot saved: %s\n", error.c_str());
            return;
        }
        std::fprintf(stderr, "vistrel: screenshot saved as %s\n", name);
        return;
    }
    std::fprintf(stderr, "vistrel: no screenshot saved: %s\n",
                 errno == EEXIST ? "vistrel-0001.png to vistrel-9999.png all exist"
                                 : std::strerror(errno));
}
