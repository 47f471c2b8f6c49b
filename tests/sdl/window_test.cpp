// The window host in a real window under Xvfb: keys typed as a person types
// them drive the program, and what the window shows is the headless capture of
// the same steps, stretched onto the 4:3 area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "host/screen_view.h"
#include "support/gif_fixtures.h"
#include "support/headless_run.h"
#include "window_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The sixteen colours of the default EGA palette, so that a picture maps onto
// the registers without any choice left to the colour mapping.

// A 1600 x 1000 display for the full-screen tests, under evilwm when
// manager is set; empty, or why it cannot be had (nothing left running).
std::string startDesktop(XServer& server, bool manager) {
    const std::string reason = startXServer(server, "1600x1000x24");
    if (!reason.empty() || !manager)
        return reason;
    const std::string missing = startWindowManager(server);
    if (!missing.empty())
        stopXServer(server);
    return missing;
}

void writeFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A screenshot is complete once its writer has closed it: the PNG's last
// chunk is there.
bool waitForFile(const fs::path& file) {
    for (int i = 0; i < 200; ++i) {
        const std::string bytes = readFile(file);
        if (bytes.size() > 12 && bytes.compare(bytes.size() - 8, 4, "IEND") == 0)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class WindowHost : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { skipReason = new std::string(startXServer(server)); }
    static void TearDownTestSuite() {
        stopXServer(server);
        delete skipReason;
    }
    void SetUp() override {
        if (!skipReason->empty())
            GTEST_SKIP() << *skipReason;
        work = makeScratchDirectory("sdl-work");
        captures = makeScratchDirectory("sdl-captures");
    }
    void TearDown() override {
        killRun(run);
        std::error_code ignored;
        if (!run.standardError.empty())
            fs::remove(run.standardError, ignored);
        fs::remove_all(work, ignored);
        fs::remove_all(captures, ignored);
    }
    // The headless run of the same arguments in the same directory; captures
    // go elsewhere, so the directory the program lists stays as it is.
    HeadlessResult headless(const std::vector<std::string>& args, const std::string& script) {
        return runHeadless(work, args, script);
    }
    fs::path capture(const std::string& name) const { return captures / name; }

    static XServer server;
    static std::string* skipReason;
    fs::path work;
    fs::path captures;
    WindowRun run;
};

XServer WindowHost::server;
std::string* WindowHost::skipReason = nullptr;

TEST_F(WindowHost, KeysDriveTheSelectionScreenAndShowAPicture) {
    writeFile(work / "ALPHA.GIF", encodeGif(bandedPicture(200, 100, 10)));
    writeFile(work / "BRAVO.GIF", encodeGif(bandedPicture(320, 200, 7)));
    writeFile(work / "CHARLIE.GIF", encodeGif(bandedPicture(64, 48, 3)));
    const std::string c = captures.string() + "/";
    headless({}, "idle\ncapture " + c + "list.png\ncapture " + c + "list.json\n" +
                     "key F2\nidle\ncapture " + c + "prompt.png\ncapture " + c + "prompt.json\n" +
                     "type 7\nidle\ncapture " + c + "typed.png\nkey ENTER\nidle\n" +
                     "key DOWN SPACE ENTER\nidle\ncapture " + c + "picture.png\n");
    const TextCapture list = readJsonCapture(capture("list.json"));
    const TextCapture prompt = readJsonCapture(capture("prompt.json"));
    ASSERT_LT(prompt.cursorRow, 25) << "the delay prompt shows no cursor";

    ASSERT_TRUE(launchWindow(run, server.display, work, {})) << readFile(run.standardError);
    EXPECT_EQ(waitUntilWindowShows(run, readPngCapture(capture("list.png")), 20, list.cursorColumn,
                                   list.cursorRow),
              "");

    // The line input of the prompt waits for a key: the cursor blinks meanwhile.
    typeKeys(run, "F2");
    const PictureCapture promptScreen = readPngCapture(capture("prompt.png"));
    ASSERT_EQ(waitUntilWindowShows(run, promptScreen, 20, prompt.cursorColumn, prompt.cursorRow),
              "");
    // one phase is the capture's, the other differs from it in the cursor cell alone
    bool samePhase = false;
    bool otherPhase = false;
    // Looked at for a few seconds, not a count of looks: a loaded machine
    // can stretch each look past a phase, or stall the window for one.
    const auto lookUntil = std::chrono::steady_clock::now() + 5s;
    while (!(samePhase && otherPhase) && std::chrono::steady_clock::now() < lookUntil) {
        const bool whole = compareWindowWithCapture(grabWindow(run), promptScreen).empty();
        (whole ? samePhase : otherPhase) = true;
        std::this_thread::sleep_for(40ms);
    }
    EXPECT_TRUE(samePhase && otherPhase) << "the cursor does not blink";

    typeKeys(run, "7");
    EXPECT_EQ(waitUntilWindowShows(run, readPngCapture(capture("typed.png")), 20,
                                   prompt.cursorColumn + 1, prompt.cursorRow),
              "");
    typeKeys(run, "Return Down space Return");
    EXPECT_EQ(waitUntilWindowShows(run, readPngCapture(capture("picture.png")), 20), "");
    EXPECT_NE(lower(windowTitle(run)).find("bravo.gif"), std::string::npos) << windowTitle(run);
}

TEST_F(WindowHost, ShiftKeysScrollATallPictureAndF12SavesIt) {
    writeFile(work / "TALL.GIF", encodeGif(bandedPicture(640, 480, 20)));
    writeFile(work / "vistrel-0001.png", {'k', 'e', 'e', 'p'});
    // a link in the way is never followed: its target stays as it is
    writeFile(captures / "target", {'k', 'e', 'e', 'p'});
    fs::create_symlink(captures / "target", work / "vistrel-0002.png");
    const std::string c = captures.string() + "/";
    // 100 ticks of the left shift key reach the end (64 steps), as many of the
    // right one come back to the top
    headless({"TALL.GIF"}, "idle\ncapture " + c + "top.png\nhold lshift 100\nidle\ncapture " + c +
                               "bottom.png\n");
    const PictureCapture top = readPngCapture(capture("top.png"));
    const PictureCapture bottom = readPngCapture(capture("bottom.png"));
    ASSERT_EQ(top.height, 350);
    ASSERT_NE(top.rgb, bottom.rgb) << "the headless run did not scroll";

    ASSERT_TRUE(launchWindow(run, server.display, work, {"TALL.GIF"}))
        << readFile(run.standardError);
    ASSERT_EQ(waitUntilWindowShows(run, top, 20), "") << readFile(run.standardError);
    EXPECT_NE(lower(windowTitle(run)).find("tall.gif"), std::string::npos) << windowTitle(run);

    typeKeys(run, "F12");
    const fs::path saved = work / "vistrel-0003.png";
    ASSERT_TRUE(waitForFile(saved)) << readFile(run.standardError);
    const PictureCapture shot = readPngCapture(saved);
    EXPECT_EQ(shot.width, top.width);
    EXPECT_EQ(shot.height, top.height);
    EXPECT_TRUE(shot.rgb == top.rgb) << "the screenshot is not the emulated screen";
    // 350 lines shown 4:3: each pixel 48 / 35 times as tall as it is wide
    EXPECT_EQ(shot.pixelsPerUnitX, 48u);
    EXPECT_EQ(shot.pixelsPerUnitY, 35u);
    EXPECT_EQ(readFile(work / "vistrel-0001.png"), "keep");
    EXPECT_EQ(readFile(captures / "target"), "keep");
    fs::remove(saved);

    pressKey(run, "Shift_L");
    EXPECT_EQ(waitUntilWindowShows(run, bottom, 15), "");
    releaseKey(run, "Shift_L");
    pressKey(run, "Shift_R");
    EXPECT_EQ(waitUntilWindowShows(run, top, 15), "");
    releaseKey(run, "Shift_R");

    // a key ends the single picture and the program, through its exit notice
    typeKeys(run, "space");
    EXPECT_EQ(waitForExit(run, 20), 0);
}

// Twice the size: a 640 x 480 mode is every pixel as a 2 x 2 block, the
// text screen's 400 lines become 800 sharp ones smoothed onto 960.
TEST_F(WindowHost, TwiceTheSizeMagnifiesSharplyBeforeSmoothing) {
    writeFile(work / "TALL.GIF", encodeGif(bandedPicture(640, 480, 20)));
    const struct {
        std::vector<std::string> args;
        int lines;
    } cases[] = {{{"-v", "TALL.GIF"}, 480}, {{"TALL.GIF"}, 350}, {{}, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines");
        const fs::path png = capture(std::to_string(c.lines) + ".png");
        const fs::path json = capture(std::to_string(c.lines) + ".json");
        headless(c.args, "idle\ncapture " + png.string() + "\ncapture " + json.string() + "\n");
        const PictureCapture screen = readPngCapture(png);
        const TextCapture text = readJsonCapture(json);
        ASSERT_EQ(screen.height, c.lines);
        ASSERT_TRUE(launchWindow(run, server.display, work, c.args, {{"VISTREL_SCALE", "2"}}))
            << readFile(run.standardError);
        const int cursorRow = c.lines == 400 ? text.cursorRow : -1;
        EXPECT_EQ(waitUntilWindowShows(run, screen, 20, text.cursorColumn, cursorRow), "");
        killRun(run);
    }
}

// Shift+F12: the window's 4:3 view at the size it shows it, square pixels,
// drawn as the window draws it. The shift key of Shift+F12 is the
// screenshot's: a picture taller than the screen does not scroll. The title
// says where the picture went for a while, then names the picture again.
TEST_F(WindowHost, ShiftF12SavesTheViewAsShownAndTheTitleSaysWhere) {
    writeFile(work / "TALL.GIF", encodeGif(bandedPicture(640, 480, 20)));
    headless({"TALL.GIF"}, "idle\ncapture " + capture("top.png").string() + "\n");
    const PictureCapture top = readPngCapture(capture("top.png"));
    ASSERT_EQ(top.height, 350);
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        ASSERT_TRUE(launchWindow(run, server.display, work, {"TALL.GIF"},
                                 {{"VISTREL_SCALE", std::to_string(scale)}}))
            << readFile(run.standardError);
        ASSERT_EQ(waitUntilWindowShows(run, top, 20), "");
        const std::string pictureTitle = windowTitle(run);
        typeKeys(run, "shift+F12");
        const fs::path view = work / "vistrel-0001.png";
        ASSERT_TRUE(waitForFile(view)) << readFile(run.standardError);
        EXPECT_EQ(waitForTitle(run, "Vistrel - saved vistrel-0001.png", 5),
                  "Vistrel - saved vistrel-0001.png");
        const PictureCapture shot = readPngCapture(view);
        EXPECT_EQ(shot.width, 640 * scale);
        EXPECT_EQ(shot.height, 480 * scale);
        EXPECT_EQ(shot.pixelsPerUnitX, shot.pixelsPerUnitY);
        EXPECT_EQ(compareWindowWithCapture(shot, top), "");
        // the screen itself stays as it was: neither scrolled nor marked
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(compareWindowWithCapture(grabWindow(run), top), "");
        EXPECT_EQ(waitForTitle(run, pictureTitle, 5), pictureTitle);
        fs::remove(view);
        killRun(run);
    }
}

// F12 where no file can be made: the title says why, for a while, and the
// program goes on.
TEST_F(WindowHost, AScreenshotThatFailsSaysWhyInTheTitle) {
    writeFile(work / "FLAT.GIF", encodeGif(bandedPicture(640, 350, 20)));
    headless({"FLAT.GIF"}, "idle\ncapture " + capture("flat.png").string() + "\n");
    ASSERT_TRUE(launchWindow(run, server.display, work, {"FLAT.GIF"}))
        << readFile(run.standardError);
    ASSERT_EQ(waitUntilWindowShows(run, readPngCapture(capture("flat.png")), 20), "");
    // the working directory is gone: no file can be made in it
    fs::remove_all(work);
    typeKeys(run, "F12");
    const std::string expected = "Vistrel - no screenshot saved: No such file or directory";
    EXPECT_EQ(waitForTitle(run, expected, 5), expected);
    // after a while the title names the picture again
    std::string title = windowTitle(run);
    for (int i = 0; i < 100 && title.find("screenshot") != std::string::npos; ++i) {
        std::this_thread::sleep_for(50ms);
        title = windowTitle(run);
    }
    EXPECT_NE(lower(title).find("flat.gif"), std::string::npos) << title;
    EXPECT_NE(readFile(run.standardError).find("no screenshot saved"), std::string::npos);
    typeKeys(run, "space");
    EXPECT_EQ(waitForExit(run, 20), 0);
}

// The screen keeps its 8.3 aliases; the title names the host file under the
// cursor, then the host path of the picture on the screen, not of the one
// decoded ahead behind it.
TEST_F(WindowHost, TitleNamesTheHostFileUnderTheCursorAndThePictureShown) {
    writeFile(work / "bravo.gif", encodeGif(bandedPicture(64, 48, 3)));
    writeFile(work / "holiday photo 2024.gif", encodeGif(bandedPicture(200, 100, 10)));
    writeFile(work / "zebra crossing.gif", encodeGif(bandedPicture(320, 200, 7)));
    const std::string c = captures.string() + "/";
    headless({}, "idle\ncapture " + c + "list.json\n");
    const TextCapture list = readJsonCapture(capture("list.json"));
    ASSERT_NE(list.rowBytes(2).find("HO492D~1"), std::string::npos) << list.rowBytes(2);

    ASSERT_TRUE(launchWindow(run, server.display, work, {})) << readFile(run.standardError);
    EXPECT_EQ(waitForTitle(run, "Vistrel - bravo.gif", 20), "Vistrel - bravo.gif");
    typeKeys(run, "Down");
    EXPECT_EQ(waitForTitle(run, "Vistrel - holiday photo 2024.gif", 20),
              "Vistrel - holiday photo 2024.gif");
    typeKeys(run, "Down");
    EXPECT_EQ(waitForTitle(run, "Vistrel - zebra crossing.gif", 20),
              "Vistrel - zebra crossing.gif");
    typeKeys(run, "Up");
    EXPECT_EQ(waitForTitle(run, "Vistrel - holiday photo 2024.gif", 20),
              "Vistrel - holiday photo 2024.gif");

    // holiday first, zebra second: zebra is decoded while holiday is shown
    const fs::path here = fs::canonical(work);
    const std::string holiday = "Vistrel - " + (here / "holiday photo 2024.gif").string();
    const std::string zebra = "Vistrel - " + (here / "zebra crossing.gif").string();
    typeKeys(run, "space Down space Return");
    EXPECT_EQ(waitForTitle(run, holiday, 20), holiday);
    // half the second holiday stays: zebra has been opened and decoded by then
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(windowTitle(run), holiday) << "the title names the picture decoded ahead";
    EXPECT_EQ(waitForTitle(run, zebra, 20), zebra);
}

// Files given from different directories are listed as one directory of
// their own: the title names each host file under the cursor, then the
// host path of the picture shown.
TEST_F(WindowHost, SeveralFilesFromDifferentDirectoriesMakeTheList) {
    fs::create_directories(work / "old");
    writeFile(work / "bravo.gif", encodeGif(bandedPicture(64, 48, 3)));
    writeFile(work / "old" / "holiday photo 2024.gif", encodeGif(bandedPicture(200, 100, 10)));
    ASSERT_TRUE(
        launchWindow(run, server.display, work, {"old/holiday photo 2024.gif", "bravo.gif"}))
        << readFile(run.standardError);
    EXPECT_EQ(waitForTitle(run, "Vistrel - bravo.gif", 20), "Vistrel - bravo.gif");
    typeKeys(run, "Down");
    EXPECT_EQ(waitForTitle(run, "Vistrel - holiday photo 2024.gif", 20),
              "Vistrel - holiday photo 2024.gif");
    const std::string shown =
        "Vistrel - " + (fs::canonical(work) / "old" / "holiday photo 2024.gif").string();
    typeKeys(run, "Return");
    EXPECT_EQ(waitForTitle(run, shown, 20), shown);
}

// Host names as the title shows them: UTF-8 as it is, bytes that are not
// UTF-8 read as Latin-1; the legacy WM_NAME in Latin-1, '?' for what it lacks.
TEST_F(WindowHost, TitleShowsEveryNameAndALatin1LegacyName) {
    const struct {
        std::string hostName;
        std::string utf8;
        std::string latin1;
    } cases[] = {
        {"caf\xe9 au lait.gif", "caf\u00e9 au lait.gif", "caf\xe9 au lait.gif"},
        {"cr\u00e8me br\u00fbl\u00e9e.gif", "cr\u00e8me br\u00fbl\u00e9e.gif",
         "cr\xe8me br\xfbl\xe9"
         "e.gif"},
        {"\u65e5\u672c.gif", "\u65e5\u672c.gif", "??.gif"},
        // a control character is never shown as it is
        {"bell\x07.gif", "bell\ufffd.gif", "bell?.gif"},
    };
    for (const auto& c : cases)
        writeFile(work / c.hostName, encodeGif(bandedPicture(64, 48, 3)));
    ASSERT_TRUE(launchWindow(run, server.display, work, {})) << readFile(run.standardError);
    // the list's order is its aliases': every name comes under the cursor
    std::vector<std::pair<std::string, std::string>> seen;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string title;
        for (int wait = 0; wait < 100; ++wait) {
            title = windowProperty(run, "_NET_WM_NAME");
            if (title != "Vistrel" && (seen.empty() || title != seen.back().first))
                break;
            std::this_thread::sleep_for(50ms);
        }
        seen.emplace_back(title, windowProperty(run, "WM_NAME"));
        typeKeys(run, "Down");
    }
    for (const auto& c : cases) {
        const std::pair<std::string, std::string> expected{"Vistrel - " + c.utf8,
                                                           "Vistrel - " + c.latin1};
        EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end())
            << "no title " << expected.first;
    }
}

// VISTREL_SCALE takes whole numbers only: anything else is refused in one
// line, before a window opens.
TEST_F(WindowHost, ScaleTakesWholeNumbersOnly) {
    for (const char* junk : {"1.5", "2.0", " 2", "2 ", "+2", "0", "17", "2x", "abc"}) {
        SCOPED_TRACE(std::string("VISTREL_SCALE=\"") + junk + "\"");
        launchWindow(run, server.display, work, {}, {{"VISTREL_SCALE", junk}});
        EXPECT_EQ(waitForExit(run, 20), 1);
        const std::string error = readFile(run.standardError);
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_NE(error.find("whole number from 1 to 16"), std::string::npos) << error;
    }
    writeFile(work / "TALL.GIF", encodeGif(bandedPicture(640, 480, 20)));
    ASSERT_TRUE(launchWindow(run, server.display, work, {"TALL.GIF"}, {{"VISTREL_SCALE", "2"}}))
        << readFile(run.standardError);
    EXPECT_EQ(waitForWindowSize(run, 1280, 960, 20).width, 1280);
}

// VISTREL_SCALE=3 asks for 1920 x 1440 on a 1600 x 1200 screen: the window
// is held to twice the size, and one line says so.
TEST_F(WindowHost, ScaleIsHeldToTheDisplay) {
    writeFile(work / "TALL.GIF", encodeGif(bandedPicture(640, 480, 20)));
    headless({"-v", "TALL.GIF"}, "idle\ncapture " + capture("tall.png").string() + "\n");
    ASSERT_TRUE(
        launchWindow(run, server.display, work, {"-v", "TALL.GIF"}, {{"VISTREL_SCALE", "3"}}))
        << readFile(run.standardError);
    const WindowGeometry geometry = waitForWindowSize(run, 1280, 960, 20);
    EXPECT_EQ(geometry.width, 1280);
    EXPECT_EQ(geometry.height, 960);
    EXPECT_EQ(waitUntilWindowShows(run, readPngCapture(capture("tall.png")), 20), "");
    const std::string error = readFile(run.standardError);
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_NE(error.find("VISTREL_SCALE=3"), std::string::npos) << error;
}

// Under a French layout the keys print AZERTY: the digits need Shift and
// the A is where the US Q is. The program gets the characters as printed,
// with the scan codes of the US keys for them.
TEST_F(WindowHost, AFrenchLayoutTypesWhatItsKeysShow) {
    writeFile(work / "ALPHA.GIF", encodeGif(bandedPicture(200, 100, 10)));
    const std::string c = captures.string() + "/";
    headless({}, "idle\nkey F2\nidle\ncapture " + c + "prompt.json\ntype 12a<\nidle\ncapture " + c +
                     "typed.png\n");
    const TextCapture prompt = readJsonCapture(capture("prompt.json"));
    ASSERT_TRUE(setKeyboardLayout(server, "fr")) << "setxkbmap fr failed";
    const bool launched = launchWindow(run, server.display, work, {});
    if (launched) {
        typeKeys(run, "F2");
        std::this_thread::sleep_for(300ms);
        // xdotool finds the keys that type these under the layout: Shift with
        // & for 1, Shift with e-acute for 2, the key at the US Q for a, and
        // for < whatever key it finds or borrows for it
        typeKeys(run, "1 2 a less");
        EXPECT_EQ(waitUntilWindowShows(run, readPngCapture(capture("typed.png")), 20,
                                       prompt.cursorColumn + 4, prompt.cursorRow),
                  "");
    }
    setKeyboardLayout(server, "us");
    ASSERT_TRUE(launched) << readFile(run.standardError);
}

// Context switches of every thread of a process so far: how often it woke.
long wakeUps(pid_t pid) {
    long count = 0;
    std::error_code ignored;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                count += std::atol(line.c_str() + line.find(':') + 1);
    }
    return count;
}

// Waiting with nothing changing, the window host sleeps in the event wait:
// on the list (no cursor there) and on a still picture nothing wakes it but
// an event, and a key still reaches the screen at once.
TEST_F(WindowHost, NothingChangingWakesNothing) {
    writeFile(work / "ALPHA.GIF", encodeGif(bandedPicture(200, 100, 10)));
    writeFile(work / "BRAVO.GIF", encodeGif(bandedPicture(320, 200, 7)));
    const std::string c = captures.string() + "/";
    headless({}, "idle\nkey DOWN\nidle\ncapture " + c + "down.png\n");
    const struct {
        std::vector<std::string> args;
        const char* what;
    } cases[] = {{{}, "the list"}, {{"BRAVO.GIF"}, "a still picture"}};
    for (const auto& wait : cases) {
        SCOPED_TRACE(wait.what);
        ASSERT_TRUE(launchWindow(run, server.display, work, wait.args))
            << readFile(run.standardError);
        // the first frames and the title settle
        std::this_thread::sleep_for(1s);
        const long before = wakeUps(run.pid);
        std::this_thread::sleep_for(2s);
        EXPECT_LE(wakeUps(run.pid) - before, 4) << "the host woke while nothing changed";
        if (wait.args.empty()) {
            typeKeys(run, "Down");
            EXPECT_EQ(waitUntilWindowShows(run, readPngCapture(capture("down.png")), 20), "");
        }
        killRun(run);
    }
}

TEST_F(WindowHost, ClosingTheWindowEndsTheProgramWithCodeZero) {
    writeFile(work / "ALPHA.GIF", encodeGif(bandedPicture(200, 100, 10)));
    ASSERT_TRUE(launchWindow(run, server.display, work, {})) << readFile(run.standardError);
    ASSERT_TRUE(closeWindowAsUser(run));
    EXPECT_EQ(waitForExit(run, 20), 0) << readFile(run.standardError);
}

// SDL would take SIGINT and SIGTERM for a close of the window (exit code 0):
// the host closes the window and ends with 128 + the signal, as a shell expects.
TEST_F(WindowHost, EndingSignalsCloseTheWindowWithTheirExitCode) {
    writeFile(work / "ALPHA.GIF", encodeGif(bandedPicture(200, 100, 10)));
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(launchWindow(run, server.display, work, {})) << readFile(run.standardError);
        kill(run.pid, signal);
        EXPECT_EQ(waitForExit(run, 20), 128 + signal);
    }
}

// Full screen on a 16:10 display, with no window manager and under a small
// one: the 4:3 middle exactly, black bars beside it, and Alt+Enter back to
// the window it was (640 x 480, centred) and out again.
TEST(FullScreenWindow, FillsTheFourByThreeMiddleAndTogglesBack) {
    const fs::path work = makeScratchDirectory("sdl-full");
    writeFile(work / "TALL.GIF", encodeGif(bandedPicture(640, 480, 20)));
    const fs::path png = work.parent_path() / (work.filename().string() + "-tall.png");
    runHeadless(work, {"-v", "TALL.GIF"}, "idle\ncapture " + png.string() + "\n");
    const PictureCapture tall = readPngCapture(png);
    const ScreenView area = screenView(1600, 1000, 640, 480);
    ASSERT_EQ(area.left, 133);
    ASSERT_EQ(area.width, 1333);
    const auto showsFullScreen = [&](const std::string& display) {
        std::string difference;
        for (int i = 0; i < 100; ++i) {
            difference = compareScreenAreaWithCapture(grabScreen(display), area.left, area.top,
                                                      area.width, area.height, tall);
            if (difference.empty())
                break;
            std::this_thread::sleep_for(100ms);
        }
        return difference;
    };
    for (const bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "under evilwm" : "without a window manager");
        XServer server;
        const std::string reason = startDesktop(server, manager);
        if (!reason.empty())
            GTEST_SKIP() << reason;
        WindowRun run;
        ASSERT_TRUE(launchWindow(run, server.display, work, {"-v", "TALL.GIF"},
                                 {{"VISTREL_FULLSCREEN", "1"}}))
            << readFile(run.standardError);
        EXPECT_EQ(showsFullScreen(server.display), "");
        // Shift+F12 saves the view at the size shown: the 4:3 middle
        typeKeys(run, "shift+F12");
        const fs::path view = work / "vistrel-0001.png";
        EXPECT_TRUE(waitForFile(view)) << readFile(run.standardError);
        const PictureCapture shot = readPngCapture(view);
        EXPECT_EQ(shot.width, area.width);
        EXPECT_EQ(shot.height, area.height);
        EXPECT_EQ(compareScreenAreaWithCapture(shot, 0, 0, area.width, area.height, tall), "");
        fs::remove(view);

        typeKeys(run, "alt+Return");
        const WindowGeometry window = waitForWindowSize(run, 640, 480, 20);
        EXPECT_EQ(window.width, 640);
        EXPECT_EQ(window.height, 480);
        EXPECT_NEAR(window.x, (1600 - 640) / 2, 2);
        EXPECT_NEAR(window.y, (1000 - 480) / 2, 2);
        EXPECT_EQ(waitUntilWindowShows(run, tall, 20), "");

        typeKeys(run, "alt+Return");
        EXPECT_EQ(showsFullScreen(server.display), "");
        killRun(run);
        std::error_code ignored;
        fs::remove(run.standardError, ignored);
        stopXServer(server);
    }
    std::error_code ignored;
    fs::remove(png, ignored);
    fs::remove_all(work, ignored);
}

// Every frame while the window goes full screen and back is whole: the
// window grabbed for a second after each Alt+Enter, every 20 ms or as fast as
// the server hands out a full-screen picture, shows the
// picture's 4:3 view for the size it has at that moment (or nothing yet),
// never one drawn for the other size, cropped or shifted.
TEST(FullScreenWindow, NoFrameOfAChangeIsCroppedOrShifted) {
    const fs::path work = makeScratchDirectory("sdl-frames");
    writeFile(work / "TALL.GIF", encodeGif(bandedPicture(640, 480, 20)));
    const fs::path png = work.parent_path() / (work.filename().string() + "-tall.png");
    runHeadless(work, {"-v", "TALL.GIF"}, "idle\ncapture " + png.string() + "\n");
    const PictureCapture tall = readPngCapture(png);
    // every fifth pixel of every fifth line is looked at
    constexpr int Step = 5;
    const auto whole = [&](const PictureCapture& grab) -> std::string {
        if (grab.width == 0 ||
            std::all_of(grab.rgb.begin(), grab.rgb.end(), [](uint8_t c) { return c == 0; }))
            return {};
        const ScreenView view = screenView(grab.width, grab.height, 640, 480);
        const std::string difference = compareScreenAreaWithCapture(
            grab, view.left, view.top, view.width, view.height, tall, Step);
        return difference.empty() ? std::string()
                                  : std::to_string(grab.width) + " x " +
                                        std::to_string(grab.height) + ": " + difference;
    };
    for (const bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "under evilwm" : "without a window manager");
        XServer server;
        const std::string reason = startDesktop(server, manager);
        if (!reason.empty())
            GTEST_SKIP() << reason;
        WindowRun run;
        XConnection connection;
        ASSERT_TRUE(launchWindow(run, server.display, work, {"-v", "TALL.GIF"}))
            << readFile(run.standardError);
        ASSERT_TRUE(openXConnection(connection, server.display));
        ASSERT_EQ(waitUntilWindowShows(run, tall, 20), "");
        for (const int expectedWidth : {1600, 640}) {
            SCOPED_TRACE(expectedWidth == 640 ? "back to the window" : "to full screen");
            typeKeys(run, "alt+Return");
            std::vector<std::string> wrong;
            int grabs = 0;
            int sized = 0;
            const auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < 1s) {
                const auto next = std::chrono::steady_clock::now() + 20ms;
                const PictureCapture grab = grabWindowNow(connection, run.window, Step);
                ++grabs;
                sized += grab.width == expectedWidth ? 1 : 0;
                if (const std::string difference = whole(grab); !difference.empty())
                    wrong.push_back(difference);
                std::this_thread::sleep_until(next);
            }
            EXPECT_GT(sized, 0) << "the window never had its new size";
            EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << grabs
                                       << " grabs show a wrong frame, the first: " << wrong[0];
            const WindowGeometry geometry = windowGeometry(run);
            EXPECT_EQ(geometry.width, expectedWidth);
            EXPECT_EQ(whole(grabWindowNow(connection, run.window, Step)), "");
        }
        closeXConnection(connection);
        killRun(run);
        std::error_code ignored;
        fs::remove(run.standardError, ignored);
        stopXServer(server);
    }
    std::error_code ignored;
    fs::remove(png, ignored);
    fs::remove_all(work, ignored);
}

// Needs no X server: the run finds no display at all.
TEST(WindowHostWithoutDisplay, SaysSoInOneLineAndExitsWithOne) {
    const fs::path work = makeScratchDirectory("sdl-nodisplay");
    WindowRun run;
    ASSERT_TRUE(launchWindow(run, "", work, {}));
    EXPECT_EQ(waitForExit(run, 20), 1);
    const std::string error = readFile(run.standardError);
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_NE(error.find("VISTREL_HOST=headless"), std::string::npos) << error;
    std::error_code ignored;
    fs::remove(run.standardError, ignored);
    fs::remove_all(work, ignored);
}

// The window host opens SDL2 itself: a library that is not one ends the run
// as a missing display does, in one line that says what to run instead.
TEST(WindowHostWithoutSdl, SaysSoInOneLineAndExitsWithOne) {
    const fs::path work = makeScratchDirectory("sdl-nolibrary");
    const fs::path libraries = work.parent_path() / (work.filename().string() + "-lib");
    fs::create_directory(libraries);
    writeFile(libraries / "libSDL2-2.0.so.0", {'n', 'o', 't', ' ', 'E', 'L', 'F'});
    WindowRun run;
    ASSERT_TRUE(launchWindow(run, "", work, {}, {{"LD_LIBRARY_PATH", libraries.string()}}));
    EXPECT_EQ(waitForExit(run, 20), 1);
    const std::string error = readFile(run.standardError);
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_NE(error.find("SDL2"), std::string::npos) << error;
    EXPECT_NE(error.find("VISTREL_HOST=headless"), std::string::npos) << error;
    std::error_code ignored;
    fs::remove(run.standardError, ignored);
    fs::remove_all(libraries, ignored);
    fs::remove_all(work, ignored);
}

} // namespace
