// The terminal host in real terminals: xterm as a VT340 (sixel), mlterm
// (sixel) and kitty (kitty graphics, software GL) on an X server of the
// test's own, the screen taken with ImageMagick's import and the picture
// found on it compared with the headless PNG capture; and tmux, which the
// text screen, a suspend and kitty images through its passthrough go through.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "pty_support.h"
#include "support/gif_fixtures.h"
#include "support/headless_run.h"
#include "terminal_pictures_support.h"
#include "window_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool toolExists(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string commandOutput(const std::string& command) {
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string out;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    pclose(pipe);
    return out;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A picture with no black in it, so that on a black terminal its bounds are
// exactly where it is: bands of the fifteen other colours, white stripes.
GifDescription noBlackPicture(uint16_t width, uint16_t height, int bandLines) {
    GifDescription gif = bandedPicture(width, height, bandLines);
    for (uint8_t& pixel : gif.images[0].pixels)
        if (pixel == 0)
            pixel = 9;
    return gif;
}

// The bounds of everything not black on the screen.
struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
Bounds notBlack(const PictureCapture& screen) {
    int left = screen.width;
    int top = screen.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (screen.pixel(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Empty when the screen's area shows the capture resampled onto it, each
// level within tolerance; else the first difference, and the largest one.
std::string compareArea(const PictureCapture& screen, const Bounds& area,
                        const PictureCapture& capture, int tolerance, int& largest) {
    const Canvas expected = scaledCapture(capture, area.width, area.height);
    largest = 0;
    std::string first;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const uint32_t a = screen.pixel(area.left + x, area.top + y);
            const uint32_t b = expected.at(x, y);
            for (int shift = 0; shift <= 16; shift += 8) {
                const int difference = std::abs(static_cast<int>(a >> shift & 0xFF) -
                                                static_cast<int>(b >> shift & 0xFF));
                largest = std::max(largest, difference);
                if (difference > tolerance && first.empty()) {
                    char text[96];
                    std::snprintf(text, sizeof text,
                                  "pixel %d,%d of the area is %06X, expected %06X", x, y, a, b);
                    first = text;
                }
            }
        }
    }
    return first;
}

PictureCapture importScreen(const std::string& display, const fs::path& file) {
    std::system(
        ("DISPLAY=" + display + " import -window root " + file.string() + " 2>/dev/null").c_str());
    return readPngCapture(file);
}

struct RealTerminal {
    const char* name;
    // the program and its options before the command it runs
    std::vector<std::string> command;
    // what the X class of its window is, for xdotool
    const char* windowClass;
    // colour levels may differ by this much (sixel's percentages)
    int tolerance;
};

const std::vector<RealTerminal> Terminals = {
    {"xterm",
     {"xterm", "-ti", "vt340", "-fn", "8x16", "-geometry", "80x25+0+0", "-bg", "black", "-fg",
      "grey", "-b", "0", "-bw", "0", "-xrm", "XTerm*numColorRegisters: 16", "-e"},
     "XTerm",
     3},
    {"mlterm",
     {"mlterm", "-geometry", "80x25+0+0", "--bg=black", "--fg=grey", "--sb=false", "-e"},
     "mlterm",
     3},
    {"kitty",
     {"kitty", "-o", "background=#000000", "-o", "initial_window_width=80c", "-o",
      "initial_window_height=25c", "-o", "remember_window_size=no", "-o", "window_padding_width=0",
      "-o", "placement_strategy=top-left"},
     "kitty",
     0},
};

// gtest names a failing case by its terminal
void PrintTo(const RealTerminal& terminal, std::ostream* out) {
    *out << terminal.name;
}

class RealTerminals : public ::testing::TestWithParam<RealTerminal> {
  protected:
    static void SetUpTestSuite() {
        server = new XServer;
        skipReason = new std::string(startXServer(*server, "1280x1024x24"));
        if (skipReason->empty() && !toolExists("import"))
            *skipReason = "ImageMagick's import is not installed";
    }
    static void TearDownTestSuite() {
        stopXServer(*server);
        delete server;
        delete skipReason;
    }
    void SetUp() override {
        if (!skipReason->empty())
            GTEST_SKIP() << *skipReason;
        if (!toolExists(GetParam().command[0]))
            GTEST_SKIP() << GetParam().name << " is not installed";
        work = makeScratchDirectory("real-terminal");
        captures = makeScratchDirectory("real-terminal-captures");
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(work, ignored);
        fs::remove_all(captures, ignored);
    }
    // Starts the terminal running the program on args; its exit code goes to
    // a file.
    void launch(const std::vector<std::string>& args) {
        std::string inner = "cd '" + work.string() + "' && VISTREL_HOST=terminal VISTREL_ROOT=/ " +
                            std::string(VISTREL_BINARY);
        for (const std::string& argument : args)
            inner += " '" + argument + "'";
        inner += "; echo $? > '" + (captures / "code").string() + "'";
        launchInner(inner);
    }
    // Starts the terminal running a shell command.
    void launchInner(const std::string& inner) {
        std::vector<std::string> argv = GetParam().command;
        argv.insert(argv.end(), {"sh", "-c", inner});
        pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", server->display.c_str(), 1);
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            unsetenv("TMUX");
            unsetenv("COLORTERM");
            unsetenv("VISTREL_TERMINAL_GRAPHICS");
            const int none = open("/dev/null", O_RDWR);
            dup2(none, 0);
            dup2(none, 1);
            dup2(none, 2);
            std::vector<char*> pointers;
            for (std::string& argument : argv)
                pointers.push_back(argument.data());
            pointers.push_back(nullptr);
            execvp(pointers[0], pointers.data());
            _exit(127);
        }
    }
    // Presses a key in the terminal's window (focused first: no window
    // manager); an empty key only focuses it.
    void pressKey(const std::string& key) {
        const std::string display = "DISPLAY=" + server->display + " ";
        const std::string window = commandOutput(display + "xdotool search --onlyvisible --class " +
                                                 GetParam().windowClass + " | head -1");
        std::system((display + "xdotool windowfocus " + window + " >/dev/null 2>&1").c_str());
        if (!key.empty())
            std::system((display + "xdotool key " + key + " >/dev/null 2>&1").c_str());
    }
    // The inner width of the terminal's window, 80 columns (and the borders
    // some terminals keep, split on both sides).
    int windowWidth() {
        const std::string display = "DISPLAY=" + server->display + " ";
        const std::string window = commandOutput(display + "xdotool search --onlyvisible --class " +
                                                 GetParam().windowClass + " | head -1");
        const std::string shell =
            commandOutput(display + "xdotool getwindowgeometry --shell " + window);
        const size_t at = shell.find("WIDTH=");
        return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + 6);
    }
    std::string exitCode(int seconds) {
        for (int i = 0; i < seconds * 10; ++i) {
            const std::string code = readFile(captures / "code");
            if (!code.empty())
                return code;
            std::this_thread::sleep_for(100ms);
        }
        return "no exit";
    }

    static XServer* server;
    static std::string* skipReason;
    fs::path work;
    fs::path captures;
    pid_t pid = -1;
};

XServer* RealTerminals::server = nullptr;
std::string* RealTerminals::skipReason = nullptr;

TEST_P(RealTerminals, PictureShowsAsTheHeadlessCaptureAtFourByThree) {
    writeFile(work / "BANDS.GIF", encodeGif(noBlackPicture(640, 350, 25)));
    const fs::path png = captures / "capture.png";
    runHeadless(work, {"BANDS.GIF"}, "idle\ncapture " + png.string() + "\n");
    const PictureCapture capture = readPngCapture(png);
    ASSERT_EQ(capture.height, 350);

    launch({"BANDS.GIF"});
    std::string difference = "no picture";
    int largest = 0;
    Bounds area;
    for (int attempt = 0; attempt < 60 && !difference.empty(); ++attempt) {
        std::this_thread::sleep_for(500ms);
        const PictureCapture screen = importScreen(server->display, captures / "screen.png");
        area = notBlack(screen);
        if (area.width < 100)
            continue;
        difference = compareArea(screen, area, capture, GetParam().tolerance, largest);
    }
    EXPECT_EQ(difference, "") << GetParam().name << ": area " << area.width << " x " << area.height
                              << " at " << area.left << "," << area.top;
    // 4:3, within the rounding of whole pixels
    EXPECT_LE(std::abs(area.width * 3 - area.height * 4), 4)
        << GetParam().name << ": " << area.width << " x " << area.height;
    // in the middle of the 80 columns: exactly where a pixel offset can put
    // it (kitty), else at the cell before
    const int centred = (windowWidth() - area.width) / 2;
    EXPECT_LE(area.left, centred) << GetParam().name;
    EXPECT_GE(area.left, centred - (std::string(GetParam().name) == "kitty" ? 0 : 20))
        << GetParam().name;
    std::printf("%s: picture %d x %d at %d,%d, colour levels off by %d at most\n", GetParam().name,
                area.width, area.height, area.left, area.top, largest);

    pressKey("Escape");
    EXPECT_EQ(exitCode(20), "0\n") << GetParam().name;
}

// A tall picture scrolled to its bottom with the keys a person presses: the
// left shift held in kitty (its keyboard protocol reports it), Shift+Down
// repeating elsewhere.
TEST_P(RealTerminals, ShiftKeysScrollATallPictureToItsBottom) {
    writeFile(work / "TALL.GIF", encodeGif(noBlackPicture(640, 480, 30)));
    const fs::path png = captures / "bottom.png";
    runHeadless(work, {"TALL.GIF"}, "idle\nhold lshift 200\ncapture " + png.string() + "\n");
    const PictureCapture bottom = readPngCapture(png);
    launch({"TALL.GIF"});
    // the picture's top first
    Bounds area;
    for (int attempt = 0; attempt < 60 && area.width < 100; ++attempt) {
        std::this_thread::sleep_for(500ms);
        area = notBlack(importScreen(server->display, captures / "screen.png"));
    }
    ASSERT_GE(area.width, 100) << "no picture";
    std::this_thread::sleep_for(500ms);
    const bool kitty = std::string(GetParam().name) == "kitty";
    const std::string display = "DISPLAY=" + server->display + " ";
    pressKey(kitty ? "" : "shift+Down");
    if (kitty)
        std::system((display + "xdotool keydown Shift_L").c_str());
    std::string difference = "never at the bottom";
    int largest = 0;
    for (int attempt = 0; attempt < 40 && !difference.empty(); ++attempt) {
        if (!kitty)
            std::system((display + "xdotool key --repeat 8 --delay 30 shift+Down").c_str());
        else
            std::this_thread::sleep_for(250ms);
        const PictureCapture screen = importScreen(server->display, captures / "screen.png");
        difference = compareArea(screen, notBlack(screen), bottom, GetParam().tolerance, largest);
    }
    if (kitty)
        std::system((display + "xdotool keyup Shift_L").c_str());
    EXPECT_EQ(difference, "") << GetParam().name;
    pressKey("Escape");
    EXPECT_EQ(exitCode(20), "0\n") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(EachTerminal, RealTerminals, ::testing::ValuesIn(Terminals),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// tmux on a server of the test's own (its own socket), the program in its
// pane, the pane read back with capture-pane.
class TmuxPane : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!toolExists("tmux"))
            GTEST_SKIP() << "tmux is not installed";
        work = makeScratchDirectory("tmux-work");
        captures = makeScratchDirectory("tmux-captures");
        socket = "vistrel-test-" + std::to_string(getpid());
        writeFile(work / "ALPHA.GIF", encodeGif(bandedPicture(200, 100, 10)));
        writeFile(work / "BRAVO.GIF", encodeGif(bandedPicture(320, 200, 7)));
        writeFile(work / "DELTA.GIF", encodeGif(bandedPicture(640, 350, 25)));
    }
    void TearDown() override {
        closePty(client);
        if (!socket.empty())
            tmux("kill-server");
        std::error_code ignored;
        fs::remove_all(work, ignored);
        fs::remove_all(captures, ignored);
    }
    std::string tmux(const std::string& arguments) {
        return commandOutput("tmux -L " + socket + " " + arguments);
    }
    // The command that runs the program in the work directory.
    std::string programCommand(const std::string& args) const {
        return "cd '" + work.string() + "' && VISTREL_HOST=terminal VISTREL_ROOT=/ " +
               std::string(VISTREL_BINARY) + " " + args;
    }
    // A session of 80 x 25 running command, with the options in conf.
    void startSession(const std::string& command, const std::string& conf = "") {
        const fs::path confFile = captures / "tmux.conf";
        std::ofstream(confFile) << conf << "\n";
        const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY -u TMUX COLORTERM=truecolor "
                                 "tmux -L " +
                                 socket + " -f '" + confFile.string() +
                                 "' new-session -d -x 80 -y 25 \"" + command + "\"";
        std::system(line.c_str());
    }
    // A client of the session in a pseudo-terminal of the tests' own: what
    // tmux draws there is what a person sees of the pane.
    void attach(int columns = 80, int rows = 25) {
        PretendTerminal terminal;
        terminal.columns = columns;
        terminal.rows = rows;
        ASSERT_TRUE(startInPty(client, work, {"-L", socket, "attach"}, {}, terminal, "tmux"));
    }
    TextCapture headlessText(const std::string& keys) {
        const fs::path file = captures / "screen.json";
        runHeadless(work, {},
                    "idle\n" + (keys.empty() ? "" : "key " + keys + "\nidle\n") + "capture " +
                        file.string() + "\n");
        return readJsonCapture(file);
    }
    std::string waitForPane(const TextCapture& capture) {
        std::string difference;
        readUntil(
            client,
            [&] {
                difference = compareTextScreen(client.model, capture);
                return difference.empty();
            },
            10);
        return difference;
    }
    bool waitForText(const std::string& text, int seconds = 10) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (tmux("capture-pane -p").find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    std::string socket;
    fs::path work;
    fs::path captures;
    PtyRun client;
};

// No status line; 24-bit colour to the client, as a terminal that says so gets.
const char* const TmuxConf = "set -g status off\nset -as terminal-features ',xterm-256color:RGB'";

TEST_F(TmuxPane, TextScreenAfterKeysIsTheHeadlessCapture) {
    startSession(programCommand("; echo EXIT=$?; sleep 30"), TmuxConf);
    attach();
    EXPECT_EQ(waitForPane(headlessText("")), "");
    tmux("send-keys Down Down");
    EXPECT_EQ(waitForPane(headlessText("DOWN DOWN")), "");
    tmux("send-keys F1");
    EXPECT_EQ(waitForPane(headlessText("DOWN DOWN F1")), "");
}

TEST_F(TmuxPane, SuspendRestoresTheShellsTerminalAndFgRedrawsAll) {
    startSession("bash --norc --noprofile -i", TmuxConf);
    attach();
    tmux("send-keys \"" + programCommand("") + "\" Enter");
    const TextCapture list = headlessText("DOWN");
    tmux("send-keys Down");
    ASSERT_EQ(waitForPane(list), "");
    EXPECT_EQ(tmux("display-message -p '#{alternate_on}'"), "1\n");

    tmux("send-keys C-z");
    EXPECT_TRUE(waitForText("Stopped")) << tmux("capture-pane -p");
    EXPECT_EQ(tmux("display-message -p '#{alternate_on} #{cursor_flag}'"), "0 1\n");

    tmux("send-keys fg Enter");
    EXPECT_EQ(waitForPane(list), "");

    // a larger terminal: the screen drawn again in its centre
    resizePty(client, 100, 31);
    EXPECT_EQ(waitForPane(list), "");

    // bash leaves the rest of a command line whose job stopped: fg's status
    // is the program's
    tmux("send-keys Escape");
    EXPECT_TRUE(waitForText("Thank you for looking")) << tmux("capture-pane -p");
    tmux("send-keys 'echo EXIT=$?' Enter");
    EXPECT_TRUE(waitForText("EXIT=0")) << tmux("capture-pane -p");
    EXPECT_EQ(tmux("display-message -p '#{alternate_on} #{cursor_flag}'"), "0 1\n");
}

TEST_F(TmuxPane, WithoutPassthroughPicturesAreHalfBlocks) {
    startSession(programCommand("DELTA.GIF; echo EXIT=$?; sleep 30"),
                 "set -g allow-passthrough off");
    EXPECT_TRUE(waitForText("\u2580\u2580\u2580\u2580")) << tmux("capture-pane -p");
    tmux("send-keys Escape");
    EXPECT_TRUE(waitForText("EXIT=0")) << tmux("capture-pane -p");
}

} // namespace

namespace {

// kitty running tmux running the program, with tmux's passthrough on: the
// picture goes through tmux to kitty, exact.
class KittyAroundTmux : public RealTerminals {};

TEST_P(KittyAroundTmux, ImagesPassThroughAtTheirPlace) {
    if (!toolExists("tmux"))
        GTEST_SKIP() << "tmux is not installed";
    writeFile(work / "BANDS.GIF", encodeGif(noBlackPicture(640, 350, 25)));
    const fs::path png = captures / "capture.png";
    runHeadless(work, {"BANDS.GIF"}, "idle\ncapture " + png.string() + "\n");
    const PictureCapture capture = readPngCapture(png);
    const fs::path conf = captures / "tmux.conf";
    std::ofstream(conf) << "set -g allow-passthrough on\nset -g status off\n";
    const std::string socket = "vistrel-kitty-" + std::to_string(getpid());
    launchInner("tmux -L " + socket + " -f '" + conf.string() + "' new-session \"cd '" +
                work.string() + "' && VISTREL_HOST=terminal VISTREL_ROOT=/ " +
                std::string(VISTREL_BINARY) + " BANDS.GIF; echo \\$? > '" +
                (captures / "code").string() + "'\"");
    std::string difference = "no picture";
    int largest = 0;
    Bounds area;
    for (int attempt = 0; attempt < 60 && !difference.empty(); ++attempt) {
        std::this_thread::sleep_for(500ms);
        const PictureCapture screen = importScreen(server->display, captures / "screen.png");
        area = notBlack(screen);
        if (area.width < 100)
            continue;
        difference = compareArea(screen, area, capture, 0, largest);
    }
    EXPECT_EQ(difference, "") << "area " << area.width << " x " << area.height << " at "
                              << area.left << "," << area.top;
    EXPECT_LE(std::abs(area.width * 3 - area.height * 4), 4) << area.width << " x " << area.height;
    std::printf("kitty through tmux: picture %d x %d at %d,%d\n", area.width, area.height,
                area.left, area.top);
    // in the middle of the 80 columns, as outside tmux
    EXPECT_EQ(area.left, (windowWidth() - area.width) / 2);
    pressKey("Escape");
    EXPECT_EQ(exitCode(20), "0\n");
    std::system(("tmux -L " + socket + " kill-server >/dev/null 2>&1").c_str());
}

INSTANTIATE_TEST_SUITE_P(Kitty, KittyAroundTmux, ::testing::Values(Terminals[2]),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
