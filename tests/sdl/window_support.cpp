// Xvfb, xdotool and xwd driven from the tests, and the window-to-capture check.
#include "window_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <type_traits>

namespace {

using namespace std::chrono_literals;

bool toolExists(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs a shell command with DISPLAY set; its standard output.
std::string runTool(const std::string& display, const std::string& command) {
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string out;
    char buffer[256];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    pclose(pipe);
    return out;
}

uint32_t bigEndian(const std::string& bytes, size_t at) {
    const auto b = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i]));
    };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

int lowestBit(uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// An XWD file of a 24- or 32-bit TrueColor ZPixmap, as xwd writes it for Xvfb's
// default visual, as RGB.
PictureCapture decodeXwd(const std::string& bytes) {
    PictureCapture picture;
    if (bytes.size() < 100)
        return picture;
    const uint32_t headerSize = bigEndian(bytes, 0);
    const uint32_t width = bigEndian(bytes, 16);
    const uint32_t height = bigEndian(bytes, 20);
    const uint32_t byteOrder = bigEndian(bytes, 28);
    const uint32_t bitsPerPixel = bigEndian(bytes, 44);
    const uint32_t bytesPerLine = bigEndian(bytes, 48);
    const uint32_t masks[3] = {bigEndian(bytes, 56), bigEndian(bytes, 60), bigEndian(bytes, 64)};
    const uint32_t colours = bigEndian(bytes, 76);
    const size_t data = headerSize + static_cast<size_t>(colours) * 12;
    if (bitsPerPixel != 32 || bytes.size() < data + static_cast<size_t>(bytesPerLine) * height)
        return picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = data + static_cast<size_t>(y) * bytesPerLine + x * 4;
            uint32_t value = 0;
            for (int i = 0; i < 4; ++i) {
                const auto byte =
                    static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]));
                value |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (3 - i));
            }
            for (int c = 0; c < 3; ++c)
                picture.rgb[(static_cast<size_t>(y) * width + x) * 3 + static_cast<size_t>(c)] =
                    static_cast<uint8_t>((value & masks[c]) >> lowestBit(masks[c]));
        }
    }
    return picture;
}

int channel(uint32_t rgb, int c) {
    return static_cast<int>(rgb >> (16 - 8 * c) & 0xFF);
}

} // namespace

std::string startXServer(XServer& server, const std::string& screen) {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"})
        if (!toolExists(tool))
            return std::string(tool) + " is not installed";
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    server.pid = fork();
    if (server.pid == 0) {
        close(pipeEnds[0]);
        const int none = open("/dev/null", O_RDWR);
        dup2(none, 0);
        dup2(none, 1);
        dup2(none, 2);
        const std::string fd = std::to_string(pipeEnds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string number;
    char c = 0;
    while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeEnds[0]);
    if (number.empty()) {
        stopXServer(server);
        return "Xvfb did not start";
    }
    server.display = ":" + number;
    return {};
}

std::string startWindowManager(XServer& server) {
    if (!toolExists("evilwm") || !toolExists("xprop"))
        return "evilwm or xprop is not installed";
    server.windowManager = fork();
    if (server.windowManager == 0) {
        const int none = open("/dev/null", O_RDWR);
        dup2(none, 0);
        dup2(none, 1);
        dup2(none, 2);
        setenv("DISPLAY", server.display.c_str(), 1);
        // the X server's built-in font: Xvfb may have no font files at all
        execlp("evilwm", "evilwm", "-fn", "fixed", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (runTool(server.display, "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
            std::string::npos)
            return {};
        if (waitpid(server.windowManager, nullptr, WNOHANG) == server.windowManager) {
            server.windowManager = -1;
            return "evilwm ended at once";
        }
        std::this_thread::sleep_for(50ms);
    }
    return "evilwm did not announce itself";
}

bool setKeyboardLayout(const XServer& server, const std::string& layout) {
    const std::string command =
        "setxkbmap -display " + server.display + " " + layout + " >/dev/null 2>&1";
    return toolExists("setxkbmap") && std::system(command.c_str()) == 0;
}

void stopXServer(XServer& server) {
    if (server.windowManager > 0) {
        kill(server.windowManager, SIGTERM);
        waitpid(server.windowManager, nullptr, 0);
    }
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        waitpid(server.pid, nullptr, 0);
    }
    server = XServer{};
}

bool launchWindow(WindowRun& run, const std::string& display, const std::filesystem::path& workDir,
                  const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& env) {
    run.display = display;
    run.exitCode = -1;
    run.standardError = workDir.parent_path() / (workDir.filename().string() + "-stderr.txt");
    std::vector<std::string> argv = {VISTREL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    run.pid = fork();
    if (run.pid == 0) {
        unsetenv("VISTREL_HOST");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        if (display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        setenv("VISTREL_SCALE", "1", 1);
        setenv("VISTREL_ROOT", "/", 1);
        // In a sanitizer build the leak check at exit would blame D-Bus and
        // the GL driver, which keep memory to the end on purpose; memory
        // errors are still caught, and our own leaks by the headless runs.
        setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
        for (const auto& setting : env)
            setenv(setting.first.c_str(), setting.second.c_str(), 1);
        const int none = open("/dev/null", O_RDWR);
        const int err = open(run.standardError.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (none < 0 || err < 0 || chdir(workDir.c_str()) != 0)
            _exit(127);
        dup2(none, 0);
        dup2(none, 1);
        dup2(err, 2);
        alarm(120);
        std::vector<char*> pointers;
        for (std::string& arg : argv)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    if (display.empty())
        return run.pid > 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string found =
            runTool(display, "xdotool search --onlyvisible --pid " + std::to_string(run.pid) +
                                 " --name '^Vistrel'");
        if (!found.empty()) {
            run.window = std::stoul(found);
            // no window manager gives the focus: take it, and keep the pointer in
            runTool(display,
                    "xdotool mousemove --window " + std::to_string(run.window) + " 320 240");
            runTool(display, "xdotool windowfocus --sync " + std::to_string(run.window));
            return true;
        }
        int status = 0;
        if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
            run.pid = -1;
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

int waitForExit(WindowRun& run, int seconds) {
    if (run.pid <= 0)
        return run.exitCode;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (run.pid > 0) {
        int status = 0;
        const pid_t done = waitpid(run.pid, &status, WNOHANG);
        if (done == run.pid) {
            run.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            killRun(run);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

void killRun(WindowRun& run) {
    if (run.pid > 0) {
        kill(run.pid, SIGKILL);
        waitpid(run.pid, nullptr, 0);
    }
    run.pid = -1;
}

void typeKeys(const WindowRun& run, const std::string& keys) {
    runTool(run.display, "xdotool key --delay 60 " + keys);
}

void pressKey(const WindowRun& run, const std::string& key) {
    runTool(run.display, "xdotool keydown " + key);
}

void releaseKey(const WindowRun& run, const std::string& key) {
    runTool(run.display, "xdotool keyup " + key);
}

namespace {

// Xlib, loaded at run time: the tests link no X library.
struct XlibCalls {
    bool loaded = false;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    XImage* (*getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long,
                        int) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    int (*getProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                       unsigned long*, unsigned char**) = nullptr;
    int (*free)(void*) = nullptr;
    int (*setErrorHandler)(int (*)(Display*, XErrorEvent*)) = nullptr;
};

const XlibCalls& xlibCalls() {
    static XlibCalls calls;
    if (!calls.loaded) {
        void* xlib = dlopen("libX11.so.6", RTLD_NOW);
        if (xlib == nullptr)
            return calls;
        const auto find = [xlib](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(xlib, name));
            return function != nullptr;
        };
        calls.loaded = find(calls.openDisplay, "XOpenDisplay") &&
                       find(calls.closeDisplay, "XCloseDisplay") &&
                       find(calls.getImage, "XGetImage") &&
                       find(calls.getWindowAttributes, "XGetWindowAttributes") &&
                       find(calls.internAtom, "XInternAtom") &&
                       find(calls.getProperty, "XGetWindowProperty") && find(calls.free, "XFree") &&
                       find(calls.setErrorHandler, "XSetErrorHandler");
        if (calls.loaded)
            // a window gone or remade between two requests is no reason to exit
            calls.setErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    return calls;
}

} // namespace

bool openXConnection(XConnection& connection, const std::string& display) {
    const XlibCalls& x = xlibCalls();
    connection.display = x.loaded ? x.openDisplay(display.c_str()) : nullptr;
    return connection.display != nullptr;
}

void closeXConnection(XConnection& connection) {
    if (connection.display != nullptr)
        xlibCalls().closeDisplay(static_cast<Display*>(connection.display));
    connection.display = nullptr;
}

PictureCapture grabWindowNow(const XConnection& connection, unsigned long window, int step) {
    PictureCapture picture;
    const XlibCalls& x = xlibCalls();
    auto* display = static_cast<Display*>(connection.display);
    XWindowAttributes attributes{};
    if (display == nullptr || x.getWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return picture;
    XImage* image = x.getImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return picture;
    if (image->bits_per_pixel == 32) {
        picture.width = image->width;
        picture.height = image->height;
        picture.rgb.resize(static_cast<size_t>(image->width) * static_cast<size_t>(image->height) *
                           3);
        step = std::max(1, step);
        for (int y = 0; y < image->height; y += step) {
            const auto* line = reinterpret_cast<const uint32_t*>(
                image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line);
            for (int x = 0; x < image->width; x += step) {
                const uint32_t value = line[x];
                uint8_t* out =
                    &picture.rgb[(static_cast<size_t>(y) * static_cast<size_t>(image->width) +
                                  static_cast<size_t>(x)) *
                                 3];
                out[0] = static_cast<uint8_t>((value & image->red_mask) >>
                                              lowestBit(static_cast<uint32_t>(image->red_mask)));
                out[1] = static_cast<uint8_t>((value & image->green_mask) >>
                                              lowestBit(static_cast<uint32_t>(image->green_mask)));
                out[2] = static_cast<uint8_t>((value & image->blue_mask) >>
                                              lowestBit(static_cast<uint32_t>(image->blue_mask)));
            }
        }
    }
    image->f.destroy_image(image);
    return picture;
}

std::string windowProperty(const WindowRun& run, const std::string& name) {
    XConnection connection;
    if (!openXConnection(connection, run.display))
        return {};
    const XlibCalls& x = xlibCalls();
    auto* display = static_cast<Display*>(connection.display);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    std::string bytes;
    if (x.getProperty(display, run.window, x.internAtom(display, name.c_str(), False), 0, 4096,
                      False, AnyPropertyType, &type, &format, &items, &after, &value) == Success &&
        value != nullptr && format == 8)
        bytes.assign(reinterpret_cast<const char*>(value), items);
    if (value != nullptr)
        x.free(value);
    closeXConnection(connection);
    return bytes;
}

// The only request no command-line tool here makes.
bool closeWindowAsUser(const WindowRun& run) {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    if (xlib == nullptr)
        return false;
    auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(xlib, "XOpenDisplay"));
    auto internAtom =
        reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(xlib, "XInternAtom"));
    auto sendEvent = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(
        dlsym(xlib, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(xlib, "XFlush"));
    auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(xlib, "XCloseDisplay"));
    Display* x = openDisplay != nullptr ? openDisplay(run.display.c_str()) : nullptr;
    if (x == nullptr) {
        dlclose(xlib);
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = run.window;
    event.xclient.message_type = internAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(internAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = sendEvent(x, run.window, False, NoEventMask, &event);
    flush(x);
    closeDisplay(x);
    dlclose(xlib);
    return sent != 0;
}

std::string windowTitle(const WindowRun& run) {
    std::string title = runTool(run.display, "xdotool getwindowname " + std::to_string(run.window));
    while (!title.empty() && title.back() == '\n')
        title.pop_back();
    return title;
}

std::string waitForTitle(const WindowRun& run, const std::string& expected, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string title = windowTitle(run);
    while (title != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        title = windowTitle(run);
    }
    return title;
}

PictureCapture grabWindow(const WindowRun& run) {
    return decodeXwd(runTool(run.display, "xwd -silent -id " + std::to_string(run.window)));
}

PictureCapture grabScreen(const std::string& display) {
    return decodeXwd(runTool(display, "xwd -silent -root"));
}

WindowGeometry windowGeometry(const WindowRun& run) {
    WindowGeometry geometry;
    std::istringstream lines(
        runTool(run.display, "xdotool getwindowgeometry --shell " + std::to_string(run.window)));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (name == "X")
            geometry.x = value;
        else if (name == "Y")
            geometry.y = value;
        else if (name == "WIDTH")
            geometry.width = value;
        else if (name == "HEIGHT")
            geometry.height = value;
    }
    return geometry;
}

WindowGeometry waitForWindowSize(const WindowRun& run, int width, int height, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    WindowGeometry geometry = windowGeometry(run);
    while ((geometry.width != width || geometry.height != height) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        geometry = windowGeometry(run);
    }
    return geometry;
}

std::string compareWindowWithCapture(const PictureCapture& window, const PictureCapture& capture,
                                     int cursorColumn, int cursorRow) {
    constexpr int Slack = 3;
    const int scale = window.width / 640;
    if (scale < 1 || window.width != 640 * scale || window.height * 4 != window.width * 3)
        return "window is " + std::to_string(window.width) + " x " + std::to_string(window.height);
    if (capture.width != 640 || capture.height <= 0)
        return "capture is " + std::to_string(capture.width) + " x " +
               std::to_string(capture.height);
    // Lines after the whole-number magnification, then smoothed onto the window.
    const int sharpScale = std::max(1, window.height / capture.height);
    const int sharpLines = capture.height * sharpScale;
    int wrong = 0;
    std::ostringstream report;
    for (int y = 0; y < window.height; ++y) {
        // the window row's centre, in magnified lines, and the screen rows there
        const double v = (y + 0.5) * sharpLines / window.height - 0.5;
        const int s0 = std::clamp(static_cast<int>(std::floor(v)), 0, sharpLines - 1);
        const int s1 = std::clamp(static_cast<int>(std::ceil(v)), 0, sharpLines - 1);
        const int r0 = s0 / sharpScale;
        const int r1 = s1 / sharpScale;
        for (int x = 0; x < window.width; ++x) {
            const int column = x / scale;
            if (cursorRow >= 0 && column / 8 == cursorColumn &&
                (r0 / 16 == cursorRow || r1 / 16 == cursorRow))
                continue;
            const uint32_t got = window.pixel(x, y);
            const uint32_t a = capture.pixel(column, r0);
            const uint32_t b = capture.pixel(column, r1);
            bool inside = true;
            for (int c = 0; c < 3; ++c) {
                const int low = std::min(channel(a, c), channel(b, c)) - Slack;
                const int high = std::max(channel(a, c), channel(b, c)) + Slack;
                inside = inside && channel(got, c) >= low && channel(got, c) <= high;
            }
            if (!inside && wrong++ < 5) {
                char line[160];
                std::snprintf(
                    line, sizeof line,
                    "window (%d, %d) is %06X, screen rows %d and %d there are %06X and %06X\n", x,
                    y, got, r0, r1, a, b);
                report << line;
            }
        }
    }
    if (wrong == 0)
        return {};
    report << wrong << " window pixels differ";
    return report.str();
}

std::string compareScreenAreaWithCapture(const PictureCapture& screen, int left, int top, int width,
                                         int height, const PictureCapture& capture, int step) {
    constexpr int Slack = 3;
    if (screen.width <= 0 || capture.width <= 0 || width <= 0 || height <= 0)
        return "nothing grabbed";
    int wrong = 0;
    std::ostringstream report;
    const auto note = [&](int x, int y, const char* what) {
        if (wrong++ < 5)
            report << "screen (" << x << ", " << y << ") " << what << "\n";
    };
    step = std::max(1, step);
    for (int y = 0; y < screen.height; y += step) {
        for (int x = 0; x < screen.width; x += step) {
            const uint32_t got = screen.pixel(x, y);
            if (x < left || x >= left + width || y < top || y >= top + height) {
                if (got != 0)
                    note(x, y, "is outside the area and not black");
                continue;
            }
            const double u = (x - left + 0.5) * capture.width / width - 0.5;
            const double v = (y - top + 0.5) * capture.height / height - 0.5;
            int low[3] = {255, 255, 255};
            int high[3] = {0, 0, 0};
            for (int row = static_cast<int>(std::floor(v)) - 1; row <= std::ceil(v) + 1; ++row) {
                for (int column = static_cast<int>(std::floor(u)) - 1; column <= std::ceil(u) + 1;
                     ++column) {
                    const uint32_t near = capture.pixel(std::clamp(column, 0, capture.width - 1),
                                                        std::clamp(row, 0, capture.height - 1));
                    for (int c = 0; c < 3; ++c) {
                        low[c] = std::min(low[c], channel(near, c));
                        high[c] = std::max(high[c], channel(near, c));
                    }
                }
            }
            bool inside = true;
            for (int c = 0; c < 3; ++c)
                inside = inside && channel(got, c) >= low[c] - Slack &&
                         channel(got, c) <= high[c] + Slack;
            if (!inside)
                note(x, y, "has a colour the capture has not there");
        }
    }
    if (wrong == 0)
        return {};
    report << wrong << " screen pixels differ";
    return report.str();
}

std::string waitUntilWindowShows(const WindowRun& run, const PictureCapture& capture, int seconds,
                                 int cursorColumn, int cursorRow) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string difference;
    do {
        difference = compareWindowWithCapture(grabWindow(run), capture, cursorColumn, cursorRow);
        if (difference.empty())
            return {};
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return difference;
}
