// F12 in the window: the emulated screen at its own size (640 x 400 text,
// 640 x 350, 640 x 480) saved as the first free vistrel-NNNN.png of the
// current directory. The name is claimed with O_EXCL, so no file is ever
// overwritten, not even one made at the same moment by another process.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "host/sdl_clock.h"
#include "host/sdl_host.h"

namespace {

constexpr int LargestNumber = 9999;

// The frame as RGB rows; a process-wide buffer, as the frame itself is.
std::array<uint8_t, 640 * 480 * 3> rgbRows = {};

bool writePng(FILE* file, const DisplayFrame& frame) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t count = static_cast<size_t>(frame.width * frame.height);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t rgb = egaToRgb(frame.pixels[i] & 0x3F);
        rgbRows[i * 3] = static_cast<uint8_t>(rgb >> 16);
        rgbRows[i * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
        rgbRows[i * 3 + 2] = static_cast<uint8_t>(rgb);
    }
    for (int y = 0; y < frame.height; ++y)
        png_write_row(png, rgbRows.data() + static_cast<size_t>(y * frame.width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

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
        FILE* file = fdopen(fd, "wb");
        bool written = file != nullptr && writePng(file, sdlFrame);
        written = (file != nullptr ? std::fclose(file) == 0 : close(fd) == 0) && written;
        if (!written) {
            unlink(name);
            std::fprintf(stderr, "vistrel: could not write the screenshot %s\n", name);
            return;
        }
        std::fprintf(stderr, "vistrel: screenshot saved as %s\n", name);
        return;
    }
    std::fprintf(stderr, "vistrel: no screenshot saved: %s\n",
                 errno == EEXIST ? "vistrel-0001.png to vistrel-9999.png all exist"
                                 : std::strerror(errno));
}
