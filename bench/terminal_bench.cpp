// The terminal host's cost, measured (not a test): the bytes a key in the list
// sends and the time from the key to the last byte, through a pseudo-terminal;
// the bytes a picture sends in each form while it is decoded and shown, and
// the final frame alone; and the host's own work per picture (resampling and
// encoding), in process. Usage: vistrel-terminal-bench FILE.GIF... (the
// program beside it is run, or VISTREL_BINARY).
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/terminal_pictures.h"
#include "host/terminal_screen.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string program;

struct Pty {
    pid_t pid = -1;
    int master = -1;
    std::string output;
};

// The program in a pseudo-terminal of 80 x 25 cells of 8 x 16 pixels, which
// answers the device attributes question as a terminal without sixel does.
Pty startProgram(const fs::path& directory, const std::vector<std::string>& args,
                 const std::string& form) {
    Pty pty;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    size.ws_xpixel = 640;
    size.ws_ypixel = 400;
    pty.pid = forkpty(&pty.master, nullptr, nullptr, &size);
    if (pty.pid == 0) {
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        setenv("VISTREL_HOST", "terminal", 1);
        setenv("VISTREL_ROOT", "/", 1);
        setenv("COLORTERM", "truecolor", 1);
        unsetenv("TMUX");
        if (!form.empty())
            setenv("VISTREL_TERMINAL_GRAPHICS", form.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pty;
}

// Reads until no byte has come for quietMs; the time of the last byte.
Clock::time_point readUntilQuiet(Pty& pty, int quietMs) {
    Clock::time_point last = Clock::now();
    char buffer[65536];
    for (;;) {
        pollfd wait{pty.master, POLLIN, 0};
        if (poll(&wait, 1, quietMs) <= 0)
            return last;
        const ssize_t got = read(pty.master, buffer, sizeof buffer);
        if (got <= 0)
            return last;
        last = Clock::now();
        const std::string bytes(buffer, static_cast<size_t>(got));
        if (bytes.find("\x1b[c") != std::string::npos) {
            const char answer[] = "\x1b[?62;22c";
            if (write(pty.master, answer, sizeof answer - 1) < 0)
                return last;
        }
        pty.output += bytes;
    }
}

void stopProgram(Pty& pty) {
    kill(pty.pid, SIGTERM);
    readUntilQuiet(pty, 200);
    waitpid(pty.pid, nullptr, 0);
    close(pty.master);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

void benchKeys(const fs::path& directory) {
    Pty pty = startProgram(directory, {}, "");
    readUntilQuiet(pty, 500);
    std::vector<double> bytes;
    std::vector<double> latencies;
    for (int i = 0; i < 30; ++i) {
        const char* key = i % 10 < 5 ? "\x1b[B" : "\x1b[A";
        pty.output.clear();
        const auto sent = Clock::now();
        if (write(pty.master, key, 3) != 3)
            break;
        const auto last = readUntilQuiet(pty, 150);
        bytes.push_back(static_cast<double>(pty.output.size()));
        latencies.push_back(std::chrono::duration<double, std::milli>(last - sent).count());
    }
    stopProgram(pty);
    std::printf("key in the list (Down/Up, 24-bit colour): median %.0f bytes, %.0f at most; "
                "key to last byte median %.2f ms\n",
                median(bytes), *std::max_element(bytes.begin(), bytes.end()), median(latencies));
}

void benchPictureRun(const fs::path& file) {
    for (const char* form : {"kitty", "sixel", "blocks"}) {
        Pty pty = startProgram(file.parent_path(), {"-v", file.filename().string()}, form);
        const auto start = Clock::now();
        const auto last = readUntilQuiet(pty, 700);
        const std::string all = pty.output;
        stopProgram(pty);
        const size_t frames = std::string(form) == "kitty"   ? count(all, "a=T,")
                              : std::string(form) == "sixel" ? count(all, "\x1bP0;1;0q")
                                                             : 0;
        std::printf("  %-6s through the pty: %8zu bytes in all, %zu picture frames, shown "
                    "%.0f ms after start\n",
                    form, all.size(), frames,
                    std::chrono::duration<double, std::milli>(last - start).count());
    }
}

// The headless capture of the picture shown in mode 18, as a frame of EGA
// colours (each RGB level 0, 85, 170, 255 back to its two bits).
bool captureFrame(const fs::path& file, DisplayFrame& frame) {
    const fs::path png =
        fs::temp_directory_path() / ("vistrel-terminal-bench-" + std::to_string(getpid()) + ".png");
    const fs::path script = png.string() + ".txt";
    std::FILE* out = std::fopen(script.c_str(), "w");
    if (out == nullptr)
        return false;
    std::fprintf(out, "idle\ncapture %s\n", png.c_str());
    std::fclose(out);
    const std::string command = "cd '" + file.parent_path().string() +
                                "' && VISTREL_HOST=headless VISTREL_ROOT=/ VISTREL_SCRIPT='" +
                                script.string() + "' '" + fs::absolute(program).string() +
                                "' -v '" + file.filename().string() + "' >/dev/null 2>&1";
    std::system(command.c_str());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_file(&image, png.c_str()) != 0;
    std::vector<uint8_t> rgb;
    if (ok) {
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    }
    fs::remove(png);
    fs::remove(script);
    if (!ok || image.width != 640 || image.height > 480)
        return false;
    frame.width = 640;
    frame.height = static_cast<int>(image.height);
    auto bits = [](uint8_t level, int primary, int secondary) {
        return (level >= 170 ? 1 << primary : 0) | (level % 170 != 0 ? 1 << secondary : 0);
    };
    for (size_t i = 0; i < static_cast<size_t>(640 * frame.height); ++i)
        frame.pixels[i] = static_cast<uint8_t>(bits(rgb[i * 3], 2, 5) | bits(rgb[i * 3 + 1], 1, 4) |
                                               bits(rgb[i * 3 + 2], 0, 3));
    return true;
}

template <typename Work> double medianMs(Work work) {
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(times);
}

void benchEncoders(const DisplayFrame& frame) {
    std::vector<uint8_t> scaled;
    std::string png;
    std::string out;
    for (const auto& [cellWidth, cellHeight] : {std::pair{8, 16}, std::pair{10, 20}}) {
        const PictureArea kittyArea = pictureArea(cellWidth, cellHeight, false);
        const double kittyMs = medianMs([&] {
            scaleFrame(frame, kittyArea.width, kittyArea.height, scaled);
            encodePalettePng(scaled, kittyArea.width, kittyArea.height, png);
            out.clear();
            appendKittyImage(png, 1, kittyArea.offsetX, kittyArea.offsetY, false, "", out);
        });
        const size_t kittyBytes = out.size();
        const PictureArea sixelArea = pictureArea(cellWidth, cellHeight, true, 24);
        const double sixelMs = medianMs([&] {
            scaleFrame(frame, sixelArea.width, sixelArea.height, scaled);
            out.clear();
            appendSixel(scaled, sixelArea.width, 0, sixelArea.height, out);
        });
        const size_t sixelBytes = out.size();
        CellGrid grid;
        const double blocksMs = medianMs([&] {
            blockCells(frame, cellWidth, cellHeight, grid);
            TerminalScreenState state;
            out.clear();
            appendScreenUpdate(state, grid, 0, 25, out);
        });
        std::printf("  one frame, %dx%d cells: kitty %dx%d %7zu bytes %.2f ms; sixel %dx%d %7zu "
                    "bytes %.2f ms; blocks %7zu bytes %.2f ms\n",
                    cellWidth, cellHeight, kittyArea.width, kittyArea.height, kittyBytes, kittyMs,
                    sixelArea.width, sixelArea.height, sixelBytes, sixelMs, out.size(), blocksMs);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vistrel-terminal-bench FILE.GIF...\n");
        return 2;
    }
    std::error_code error;
    program = (fs::read_symlink("/proc/self/exe", error).parent_path() / "vistrel").string();
    if (const char* built = std::getenv("VISTREL_BINARY"))
        program = built;
    program = fs::absolute(program).string();
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i)
        files.push_back(fs::absolute(argv[i]));
    benchKeys(files.front().parent_path());
    for (const fs::path& file : files) {
        std::printf("%s\n", file.filename().c_str());
        DisplayFrame frame;
        if (captureFrame(file, frame))
            benchEncoders(frame);
        else
            std::printf("  no headless capture of it\n");
        benchPictureRun(file);
    }
}
