// F12 in the window: the emulated screen at its own size (640 x 400 text,
// 640 x 350, 640 x 480), its pixel shape in pHYs; Shift+F12: the window's 4:3
// view at the size the window shows it. Either is saved as the first free
// vistrel-NNNN.png of the current directory. The name is claimed with O_EXCL
// and the picture written through that same descriptor, so no file is ever
// overwritten or followed through a link, not even one that another process
// puts there at the same moment; a failed write removes only the file this
// program made.
#include "host/sdl_screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/png_writer.h"
#include "host/screen_view.h"
#include "host/sdl_present.h"
#include "host/sdl_window.h"
#include "host/timer_ticks.h"
#include "host/window_view.h"
#include "platform/render.h"

namespace {

constexpr int LargestNumber = 9999;

// The name is removed only while it still names the file written to.
void removeOwnFile(const char* name, const struct stat& written) {
    struct stat named {};
    if (lstat(name, &named) == 0 && written.st_dev == named.st_dev &&
        written.st_ino == named.st_ino)
        unlink(name);
}

bool writeThrough(int fd, const char* name, const RgbPicture& picture, std::string& error) {
    struct stat written {};
    if (fstat(fd, &written) != 0) {
        error = std::strerror(errno);
        close(fd);
        return false;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        close(fd);
        removeOwnFile(name, written);
        return false;
    }
    bool ok = writeRgbPng(file, picture, error);
    if (std::fclose(file) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok)
        removeOwnFile(name, written);
    return ok;
}

} // namespace

std::string saveScreenshot(bool windowView) {
    renderDisplay(sdlFrame, cursorPhaseOn(monotonicNs()));
    int outputWidth = 0;
    int outputHeight = 0;
    sdl.getRendererOutputSize(sdlHost.renderer, &outputWidth, &outputHeight);
    const RgbPicture picture = windowView ? windowViewPicture(sdlFrame, outputWidth, outputHeight)
                                          : framePicture(sdlFrame);
    char name[32];
    for (int number = 1; number <= LargestNumber; ++number) {
        std::snprintf(name, sizeof name, "vistrel-%04d.png", number);
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        std::string error;
        if (!writeThrough(fd, name, picture, error)) {
            std::fprintf(stderr, "vistrel: no screenshot saved: %s\n", error.c_str());
            return "no screenshot saved: " + error;
        }
        std::fprintf(stderr, "vistrel: screenshot saved as %s (%d x %d)\n", name, picture.width,
                     picture.height);
        return std::string("saved ") + name;
    }
    const std::string reason =
        errno == EEXIST ? "vistrel-0001.png to vistrel-9999.png all exist" : std::strerror(errno);
    std::fprintf(stderr, "vistrel: no screenshot saved: %s\n", reason.c_str());
    return "no screenshot saved: " + reason;
}
