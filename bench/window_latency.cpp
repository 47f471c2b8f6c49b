// vistrel-window-latency: how soon the window shows what a key did, and what
// the window host costs while nothing happens. It starts an X server of its
// own (Xvfb, with evilwm on --wm), runs the real program in it, presses keys
// through the XTEST extension and watches the window's pixels until they
// change; the renderer is chosen with SDL's own SDL_RENDER_DRIVER, so one run
// measures each renderer the machine has (--renderers=auto,opengl,software).
//
//   list key      Down or Up in the list, to the frame with the moved bar
//   shift step    a shift key pressed on a tall picture, to its first step
//                 (the program steps at the next clock tick, up to 55 ms
//                 later, so that wait is part of it), and while it is held
//                 the time between shown steps (one tick, 54.9 ms, each)
//   cursor blink  the prompt's cursor: the time between shown phases
//                 (114 ms each) and how far each is off
//   idle          CPU share and wake-ups (context switches of all threads) a
//                 second on the list and on a still picture
//
// Xlib and libXtst are opened at run time, as the tests open Xlib: nothing of
// X is linked.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_pictures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Xlib {
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Window (*defaultRootWindow)(Display*) = nullptr;
    Status (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    Status (*fetchName)(Display*, Window, char**) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    XImage* (*getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long,
                        int) = nullptr;
    KeySym (*stringToKeysym)(const char*) = nullptr;
    KeyCode (*keysymToKeycode)(Display*, KeySym) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    int (*free)(void*) = nullptr;
    int (*setInputFocus)(Display*, Window, int, Time) = nullptr;
    Bool (*fakeKeyEvent)(Display*, unsigned, Bool, unsigned long) = nullptr;
};
Xlib x;
Display* display = nullptr;

template <typename Function> bool find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool loadXlib() {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (xlib == nullptr || xtst == nullptr)
        return false;
    return find(xlib, "XOpenDisplay", x.openDisplay) &&
           find(xlib, "XCloseDisplay", x.closeDisplay) &&
           find(xlib, "XDefaultRootWindow", x.defaultRootWindow) &&
           find(xlib, "XQueryTree", x.queryTree) && find(xlib, "XFetchName", x.fetchName) &&
           find(xlib, "XGetWindowAttributes", x.getWindowAttributes) &&
           find(xlib, "XGetImage", x.getImage) && find(xlib, "XStringToKeysym", x.stringToKeysym) &&
           find(xlib, "XKeysymToKeycode", x.keysymToKeycode) && find(xlib, "XSync", x.sync) &&
           find(xlib, "XFree", x.free) && find(xlib, "XSetInputFocus", x.setInputFocus) &&
           find(xtst, "XTestFakeKeyEvent", x.fakeKeyEvent);
}

// ---- processes -------------------------------------------------------------

pid_t startQuiet(const std::vector<std::string>& argv, const std::string& displayName,
                 const fs::path& workDir, const std::vector<std::string>& env) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int none = open("/dev/null", O_RDWR);
    dup2(none, 0);
    dup2(none, 1);
    dup2(none, 2);
    if (!displayName.empty())
        setenv("DISPLAY", displayName.c_str(), 1);
    for (const std::string& setting : env) {
        const size_t equals = setting.find('=');
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    if (!workDir.empty() && chdir(workDir.c_str()) != 0)
        _exit(127);
    std::vector<char*> pointers;
    std::vector<std::string> copy = argv;
    for (std::string& arg : copy)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    execvp(pointers[0], pointers.data());
    _exit(127);
}

void stop(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(20ms);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// Xvfb on a display number of its own choosing.
pid_t startXvfb(std::string& name) {
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        const int none = open("/dev/null", O_RDWR);
        dup2(none, 0);
        dup2(none, 1);
        dup2(none, 2);
        const std::string fd = std::to_string(ends[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    std::string number;
    char c = 0;
    while (read(ends[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ends[0]);
    name = ":" + number;
    return number.empty() ? -1 : pid;
}

// ---- the window ------------------------------------------------------------

Window findNamed(Window under, const char* prefix) {
    char* name = nullptr;
    if (x.fetchName(display, under, &name) != 0 && name != nullptr) {
        const bool match = std::strncmp(name, prefix, std::strlen(prefix)) == 0;
        x.free(name);
        XWindowAttributes attributes{};
        if (match && x.getWindowAttributes(display, under, &attributes) != 0 &&
            attributes.map_state == IsViewable)
            return under;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (x.queryTree(display, under, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && found == 0; ++i)
            found = findNamed(children[i], prefix);
        if (children != nullptr)
            x.free(children);
    }
    return found;
}

struct Grab {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

Grab grab(Window window) {
    Grab picture;
    XWindowAttributes attributes{};
    if (x.getWindowAttributes(display, window, &attributes) == 0)
        return picture;
    XImage* image = x.getImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(&picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width)],
                    image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line,
                    static_cast<size_t>(picture.width) * 4);
    image->f.destroy_image(image);
    return picture;
}

size_t differing(const Grab& a, const Grab& b) {
    if (a.width != b.width || a.height != b.height)
        return a.pixels.size() + b.pixels.size();
    size_t count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        count += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF) ? 1 : 0;
    return count;
}

bool lit(const Grab& picture) {
    return std::any_of(picture.pixels.begin(), picture.pixels.end(),
                       [](uint32_t p) { return (p & 0xFFFFFF) != 0; });
}

// Waits until two grabs in a row, gap apart, show the same lit picture.
bool waitSteady(Window window, std::chrono::milliseconds gap, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    Grab last = grab(window);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(gap);
        Grab now = grab(window);
        if (lit(now) && differing(now, last) == 0)
            return true;
        last = std::move(now);
    }
    return false;
}

void key(const char* name, bool press) {
    const KeyCode code = x.keysymToKeycode(display, x.stringToKeysym(name));
    x.fakeKeyEvent(display, code, press ? True : False, CurrentTime);
    x.sync(display, False);
}

// Grabs until more than `least` pixels differ from before; ms after start,
// or a negative number after timeoutMs.
double untilChange(Window window, const Grab& before, Clock::time_point start, size_t least,
                   double timeoutMs = 3000) {
    while (msSince(start) < timeoutMs) {
        const Grab now = grab(window);
        if (differing(now, before) > least)
            return msSince(start);
    }
    return -1;
}

// ---- figures ---------------------------------------------------------------

struct Figures {
    std::vector<double> values;
    int missed = 0;
    void add(double value) {
        if (value < 0)
            ++missed;
        else
            values.push_back(value);
    }
    std::string text() const {
        if (values.empty())
            return "no figures (" + std::to_string(missed) + " missed)";
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double v : sorted)
            sum += v;
        char line[160];
        std::snprintf(line, sizeof line, "median %6.1f  mean %6.1f  max %6.1f ms  (n %zu%s)",
                      sorted[sorted.size() / 2], sum / static_cast<double>(sorted.size()),
                      sorted.back(), sorted.size(),
                      missed > 0 ? (", " + std::to_string(missed) + " missed").c_str() : "");
        return line;
    }
};

// CPU seconds and context switches of every thread of pid.
void processCost(pid_t pid, double& cpuSeconds, long& switches) {
    cpuSeconds = 0;
    switches = 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long utime = 0;
        long stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                utime = std::atol(field.c_str());
            if (i == 15)
                stime = std::atol(field.c_str());
        }
        cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ignored;
    for (const auto& task : fs::directory_iterator(tasks, ignored)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                switches += std::atol(line.c_str() + line.find(':') + 1);
    }
}

std::string idleCost(pid_t pid, int seconds) {
    double cpu0 = 0;
    double cpu1 = 0;
    long switches0 = 0;
    long switches1 = 0;
    processCost(pid, cpu0, switches0);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    processCost(pid, cpu1, switches1);
    const double elapsed = msSince(start) / 1000;
    char line[120];
    std::snprintf(line, sizeof line, "CPU %5.2f %%  wake-ups %6.1f /s  (over %d s)",
                  100 * (cpu1 - cpu0) / elapsed,
                  static_cast<double>(switches1 - switches0) / elapsed, seconds);
    return line;
}

void writeGif(const fs::path& file, int width, int height) {
    const std::vector<uint8_t> bytes = noisyGif(width, height);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// the program measured: --program=PATH, else the build's own; and the
// window's scale (--scale=N)
std::string program = VISTREL_BINARY;
int scale = 1;

struct Run {
    pid_t pid = -1;
    Window window = 0;
};

bool launch(Run& run, const std::string& displayName, const fs::path& dir,
            const std::vector<std::string>& args, const std::string& renderer) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"VISTREL_SCALE=" + std::to_string(scale), "VISTREL_HOST=sdl",
                                    "VISTREL_ROOT=/"};
    // "auto": the program's own choice
    if (renderer != "auto")
        env.push_back("SDL_RENDER_DRIVER=" + renderer);
    run.pid = startQuiet(argv, displayName, dir, env);
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        run.window = findNamed(x.defaultRootWindow(display), "Vistrel");
        if (run.window != 0) {
            x.setInputFocus(display, run.window, RevertToParent, CurrentTime);
            x.sync(display, False);
            return waitSteady(run.window, 300ms, 20);
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

void measureList(const std::string& displayName, const fs::path& dir, const std::string& renderer,
                 int presses) {
    Run run;
    if (!launch(run, displayName, dir, {}, renderer)) {
        std::printf("  list: the window did not show\n");
        stop(run.pid);
        return;
    }
    std::printf("  idle on the list:        %s\n", idleCost(run.pid, 5).c_str());
    Figures figures;
    for (int i = 0; i < presses; ++i) {
        const Grab before = grab(run.window);
        const char* name = i % 2 == 0 ? "Down" : "Up";
        const auto start = Clock::now();
        key(name, true);
        key(name, false);
        figures.add(untilChange(run.window, before, start, 64));
        // an irregular gap, so that the presses fall at every phase of the host's own timing
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + (i * 37) % 200));
        waitSteady(run.window, 60ms, 5);
    }
    std::printf("  list key:                %s\n", figures.text().c_str());

    // the delay prompt (F2) shows the blinking cursor
    key("F2", true);
    key("F2", false);
    std::this_thread::sleep_for(500ms);
    Figures intervals;
    Figures offBy;
    Grab last = grab(run.window);
    auto lastChange = Clock::now();
    const auto start = Clock::now();
    int seen = 0;
    while (msSince(start) < 3000) {
        Grab now = grab(run.window);
        if (differing(now, last) > 0) {
            const double interval = msSince(lastChange);
            lastChange = Clock::now();
            if (seen++ > 0) {
                intervals.add(interval);
                offBy.add(std::abs(interval - 114.144));
            }
            last = std::move(now);
        }
    }
    std::printf("  cursor blink interval:   %s\n", intervals.text().c_str());
    std::printf("  cursor blink off by:     %s\n", offBy.text().c_str());
    std::printf("  idle at the prompt:      %s\n", idleCost(run.pid, 5).c_str());
    stop(run.pid);
}

void measurePicture(const std::string& displayName, const fs::path& dir,
                    const std::string& renderer, int presses) {
    Run run;
    if (!launch(run, displayName, dir, {"TALL.GIF"}, renderer)) {
        std::printf("  picture: the window did not show\n");
        stop(run.pid);
        return;
    }
    std::printf("  idle on a still picture: %s\n", idleCost(run.pid, 5).c_str());
    Figures first;
    Figures between;
    for (int i = 0; i < presses; ++i) {
        // down with the left shift, back up with the right one
        for (const char* name : {"Shift_L", "Shift_R"}) {
            Grab before = grab(run.window);
            const auto start = Clock::now();
            key(name, true);
            first.add(untilChange(run.window, before, start, 64));
            // held: every shown step after the first, for about half a second
            before = grab(run.window);
            auto lastStep = Clock::now();
            while (msSince(start) < 600) {
                Grab now = grab(run.window);
                if (differing(now, before) > 64) {
                    between.add(msSince(lastStep));
                    lastStep = Clock::now();
                    before = std::move(now);
                }
            }
            key(name, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(200 + (i * 41) % 150));
            waitSteady(run.window, 60ms, 5);
        }
    }
    std::printf("  shift to first step:     %s\n", first.text().c_str());
    std::printf("  between held steps:      %s\n", between.text().c_str());
    stop(run.pid);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> renderers = {"auto", "opengl", "software"};
    bool windowManager = false;
    int presses = 16;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--wm") {
            windowManager = true;
        } else if (arg.rfind("--renderers=", 0) == 0) {
            renderers.clear();
            std::istringstream list(arg.substr(12));
            std::string name;
            while (std::getline(list, name, ','))
                renderers.push_back(name);
        } else if (arg.rfind("--program=", 0) == 0) {
            program = arg.substr(10);
        } else if (arg.rfind("--scale=", 0) == 0) {
            scale = std::max(1, std::atoi(arg.c_str() + 8));
        } else if (arg.rfind("--presses=", 0) == 0) {
            presses = std::max(1, std::atoi(arg.c_str() + 10));
        } else {
            std::fprintf(stderr,
                         "usage: vistrel-window-latency [--wm] [--renderers=auto,opengl,software] "
                         "[--presses=N] [--scale=N] [--program=PATH]\n");
            return 2;
        }
    }
    if (!loadXlib()) {
        std::fprintf(stderr, "vistrel-window-latency: libX11 or libXtst is missing\n");
        return 1;
    }
    std::string displayName;
    pid_t server = startXvfb(displayName);
    if (server < 0) {
        std::fprintf(stderr, "vistrel-window-latency: Xvfb did not start\n");
        return 1;
    }
    display = x.openDisplay(displayName.c_str());
    pid_t manager = -1;
    if (display != nullptr && windowManager) {
        manager = startQuiet({"evilwm", "-fn", "fixed"}, displayName, {}, {});
        std::this_thread::sleep_for(1s);
    }
    char scratch[] = "/tmp/vistrel-latency-XXXXXX";
    if (display == nullptr || mkdtemp(scratch) == nullptr) {
        std::fprintf(stderr, "vistrel-window-latency: no display or no scratch directory\n");
        stop(server);
        return 1;
    }
    const fs::path dir = scratch;
    for (int i = 0; i < 12; ++i)
        writeGif(dir / ("PIC" + std::to_string(i) + ".GIF"), 64 + i, 48);
    writeGif(dir / "TALL.GIF", 640, 960);

    std::printf("vistrel-window-latency on Xvfb %s%s, VISTREL_SCALE=%d\n", displayName.c_str(),
                windowManager ? " with evilwm" : ", no window manager", scale);
    for (const std::string& renderer : renderers) {
        std::printf("SDL_RENDER_DRIVER=%s\n", renderer.c_str());
        measureList(displayName, dir, renderer, presses);
        measurePicture(displayName, dir, renderer, std::max(1, presses / 4));
    }
    x.closeDisplay(display);
    stop(manager);
    stop(server);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
