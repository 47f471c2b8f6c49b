// The terminal host through a pseudo-terminal: the real program, keys written
// as terminals send them, its output read back into the tests' terminal, and
// the screen that terminal shows compared with the headless host's capture of
// the same keys; and the terminal's settings and modes as they were after
// every way the program can end.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "pty_support.h"
#include "support/gif_fixtures.h"
#include "support/headless_run.h"
#include "terminal_pictures_support.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class TerminalHostInPty : public ::testing::Test {
  protected:
    void SetUp() override {
        work = makeScratchDirectory("terminal-work");
        captures = makeScratchDirectory("terminal-captures");
        writeFile(work / "ALPHA.GIF", encodeGif(bandedPicture(200, 100, 10)));
        writeFile(work / "BRAVO.GIF", encodeGif(bandedPicture(320, 200, 7)));
        writeFile(work / "CHARLIE.GIF", encodeGif(bandedPicture(64, 48, 3)));
        writeFile(work / "DELTA.GIF", encodeGif(bandedPicture(640, 350, 25)));
    }
    void TearDown() override {
        closePty(run);
        std::error_code ignored;
        fs::remove_all(work, ignored);
        fs::remove_all(captures, ignored);
    }
    // The headless capture after keys (script key names), as JSON.
    TextCapture headlessText(const std::vector<std::string>& args, const std::string& keys) {
        const fs::path file = captures / "screen.json";
        std::string script = keys.empty() ? "idle\n" : "idle\nkey " + keys + "\nidle\n";
        runHeadless(work, args, script + "capture " + file.string() + "\n");
        return readJsonCapture(file);
    }
    PictureCapture headlessPicture(const std::vector<std::string>& args) {
        const fs::path file = captures / "screen.png";
        runHeadless(work, args, "idle\ncapture " + file.string() + "\n");
        return readPngCapture(file);
    }
    // Waits until the terminal shows the capture; the last difference if never.
    std::string waitForScreen(const TextCapture& capture, double seconds = 10) {
        std::string difference;
        readUntil(
            run,
            [&] {
                difference = compareTextScreen(run.model, capture);
                return difference.empty();
            },
            seconds);
        return difference;
    }
    // The terminal as it must be once the program has ended: the user's own
    // settings, the main screen, the cursor shown, autowrap on, no kitty
    // keyboard mode left pushed.
    void expectTerminalRestored(const char* how) {
        EXPECT_EQ(sttyState(run), run.sttyBefore) << how;
        EXPECT_FALSE(run.model.alternateScreen) << how;
        EXPECT_TRUE(run.model.cursorVisible) << how;
        EXPECT_TRUE(run.model.autowrap) << how;
        EXPECT_EQ(run.model.keyboardModes, 0) << how;
    }

    fs::path work;
    fs::path captures;
    PtyRun run;
};

struct KeyCase {
    const char* bytes;
    const char* keys;
};

TEST_F(TerminalHostInPty, KeysInEveryFormDriveTheSameScreensAsHeadless) {
    const std::vector<KeyCase> cases = {
        {"", ""},
        {"\x1b[B\x1b[B", "DOWN DOWN"},
        {"\x1bOB\x1bOB\x1bOA", "DOWN DOWN UP"},
        {"\x1bOP", "F1"},
        {"\x1b[[A", "F1"},
        {"\x1b[11~", "F1"},
        {"\x1b[F", "END"},
        {"\x1b[4~\x1b[1~", "END HOME"},
        {"\x1b[6~", "PGDN"},
        {"\x1b[B \x1b[B ", "DOWN SPACE DOWN SPACE"},
        {"\x1b[16~\x1b[17~", "F6"},
        {"\x1b[20~", "F9"},
        {"\x1b[12~", "F2"},
        {"\x1b[12~7", "F2 7"},
        {"\x1b[12~7\x7f", "F2 7 BACKSPACE"},
        {"\x1b[12~9\r", "F2 9 ENTER"},
    };
    for (const KeyCase& row : cases) {
        const TextCapture expected = headlessText({}, row.keys);
        ASSERT_TRUE(startInPty(run, work, {}, {{"VISTREL_HOST", "terminal"}}));
        typeBytes(run, row.bytes);
        EXPECT_EQ(waitForScreen(expected), "") << "keys " << row.keys;
        closePty(run);
    }
}

TEST_F(TerminalHostInPty, LargerTerminalCentresTheScreenInSixteenColours) {
    const TextCapture expected = headlessText({}, "DOWN");
    PretendTerminal terminal;
    terminal.columns = 100;
    terminal.rows = 31;
    ASSERT_TRUE(startInPty(run, work, {}, {{"VISTREL_HOST", "terminal"}}, terminal));
    typeBytes(run, "\x1b[B");
    EXPECT_EQ(waitForScreen(expected), "");
    // 16 colours: no 24-bit pen was sent
    EXPECT_EQ(run.output.find("38;2;"), std::string::npos);
    // every cell outside the 80 x 25 in the centre untouched
    for (int row = 0; row < 31; ++row)
        for (int column = 0; column < 100; ++column)
            if (column < 10 || column >= 90 || row < 3 || row >= 28)
                ASSERT_EQ(run.model.at(column, row).glyph, U' ') << column << "," << row;
}

TEST_F(TerminalHostInPty, TrueColourGivesTheEgaColoursExactly) {
    const TextCapture expected = headlessText({}, "F1");
    ASSERT_TRUE(
        startInPty(run, work, {}, {{"VISTREL_HOST", "terminal"}, {"COLORTERM", "truecolor"}}));
    typeBytes(run, "\x1bOP");
    EXPECT_EQ(waitForScreen(expected), "");
    EXPECT_NE(run.output.find("38;2;"), std::string::npos);
}

TEST_F(TerminalHostInPty, WithoutDisplayAndWithATerminalTheTerminalHostIsChosen) {
    const TextCapture expected = headlessText({}, "");
    ASSERT_TRUE(startInPty(run, work, {}, {}));
    EXPECT_EQ(waitForScreen(expected), "");
    EXPECT_TRUE(run.model.alternateScreen);
}

TEST_F(TerminalHostInPty, TerminalThatAnswersNothingStillGetsTheScreen) {
    // no device attributes, no kitty: after the questions' timeout, the text
    // screen, and pictures as half blocks
    const TextCapture expected = headlessText({}, "");
    PretendTerminal silent;
    silent.deviceAttributes = "";
    ASSERT_TRUE(startInPty(run, work, {}, {{"VISTREL_HOST", "terminal"}}, silent));
    EXPECT_EQ(waitForScreen(expected), "");
    typeBytes(run, "\x1b[B\x1b[B\x1b[B\r");
    EXPECT_TRUE(readUntil(
        run, [&] { return run.model.at(40, 12).glyph == U'\u2580'; }, 10))
        << run.model.rowText(12);
}

TEST_F(TerminalHostInPty, TooSmallTerminalSaysSoAndGoesOnWhenResized) {
    const TextCapture expected = headlessText({}, "DOWN");
    PretendTerminal terminal;
    terminal.columns = 70;
    terminal.rows = 20;
    ASSERT_TRUE(startInPty(run, work, {}, {{"VISTREL_HOST", "terminal"}}, terminal));
    EXPECT_TRUE(readUntil(
        run,
        [&] {
            return run.model.rowText(0).rfind("the terminal is 70 x 20; Vistrel needs 80 x 25",
                                              0) == 0;
        },
        10))
        << run.model.rowText(0);
    resizePty(run, 90, 27);
    typeBytes(run, "\x1b[B");
    EXPECT_EQ(waitForScreen(expected), "");

    // smaller again, then ESC ends the run from the message
    resizePty(run, 40, 10);
    EXPECT_TRUE(readUntil(
        run, [&] { return run.model.rowText(0).rfind("the terminal is 40 x 10", 0) == 0; }, 10))
        << run.model.rowText(0);
    typeBytes(run, "\x1b");
    ASSERT_TRUE(waitForEnd(run, 10));
    EXPECT_EQ(run.exitCode, 0);
    expectTerminalRestored("ESC at the message");
}

struct ExitCase {
    const char* how;
    // bytes typed, or a signal sent
    const char* bytes;
    int signal;
    bool kittyKeyboard;
    int exitCode;
    int exitSignal;
};

TEST_F(TerminalHostInPty, EveryWayOutLeavesTheTerminalAsItWas) {
    const TextCapture list = headlessText({}, "");
    const std::vector<ExitCase> cases = {
        {"ESC", "\x1b", 0, false, 0, 0},
        {"ESC, kitty keyboard", "\x1b[27u", 0, true, 0, 0},
        {"Ctrl+C", "\x03", 0, false, 130, 0},
        {"Ctrl+C, kitty keyboard", "\x1b[99;5u", 0, true, 130, 0},
        {"SIGINT", "", SIGINT, false, 130, 0},
        {"SIGTERM", "", SIGTERM, true, 143, 0},
        {"SIGHUP", "", SIGHUP, false, 129, 0},
        {"SIGSEGV", "", SIGSEGV, true, -1, SIGSEGV},
    };
    for (const ExitCase& row : cases) {
        PretendTerminal terminal;
        terminal.kittyKeyboard = row.kittyKeyboard;
        ASSERT_TRUE(startInPty(run, work, {}, {{"VISTREL_HOST", "terminal"}}, terminal));
        ASSERT_EQ(waitForScreen(list), "") << row.how;
        EXPECT_EQ(run.model.keyboardModes, row.kittyKeyboard ? 1 : 0) << row.how;
        if (row.signal != 0)
            kill(run.pid, row.signal);
        else
            typeBytes(run, row.bytes);
        ASSERT_TRUE(waitForEnd(run, 10)) << row.how;
        if (row.exitSignal != 0 && run.exitSignal == 0) {
            // a sanitizer build hands the crash on to its own report, which
            // ends with an exit code of its own
            EXPECT_NE(run.exitCode, 0) << row.how;
        } else {
            EXPECT_EQ(run.exitCode, row.exitCode) << row.how;
            EXPECT_EQ(run.exitSignal, row.exitSignal) << row.how;
        }
        expectTerminalRestored(row.how);
        closePty(run);
    }
}

TEST_F(TerminalHostInPty, StoppedFromOutsideAndContinuedItDrawsEverythingAgain) {
    const TextCapture list = headlessText({}, "DOWN");
    ASSERT_TRUE(startInPty(run, work, {}, {{"VISTREL_HOST", "terminal"}}));
    typeBytes(run, "\x1b[B");
    ASSERT_EQ(waitForScreen(list), "");
    kill(run.pid, SIGSTOP);
    readUntil(
        run, [] { return false; }, 0.3, 0);
    // what a shell does meanwhile: its own settings, a cleared screen
    run.model = TerminalModel(80, 25);
    system(("stty sane -F " + run.device).c_str());
    kill(run.pid, SIGCONT);
    EXPECT_EQ(waitForScreen(list), "");
    EXPECT_TRUE(run.model.alternateScreen);
    // raw again: a key reaches the program at once, not at a line's end
    typeBytes(run, "\x1b[B");
    EXPECT_EQ(waitForScreen(headlessText({}, "DOWN DOWN")), "");
    typeBytes(run, "\x1b");
    ASSERT_TRUE(waitForEnd(run, 10));
    expectTerminalRestored("stopped and continued");
}

TEST_F(TerminalHostInPty, ProgramOutputComesAfterTheScreenFiltered) {
    // the exit notice, written through standard output, is on the user's
    // screen once the alternate screen has gone
    ASSERT_TRUE(startInPty(run, work, {}, {{"VISTREL_HOST", "terminal"}}));
    typeBytes(run, "\x1b");
    ASSERT_TRUE(waitForEnd(run, 10));
    const size_t left = run.output.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(run.output.find("Thank you for looking", left), std::string::npos);
    // no byte of the program's output after the screen is a control byte but
    // the line end
    for (size_t i = left + 8; i < run.output.size(); ++i) {
        const auto byte = static_cast<unsigned char>(run.output[i]);
        EXPECT_TRUE(byte >= 0x20 || byte == '\n' || byte == '\r' || byte == '\t')
            << "byte " << int(byte) << " at " << i;
    }
}

TEST_F(TerminalHostInPty, HostLinesOnStandardErrorFollowWithTheirUtf8Names) {
    // a picture that fails: the host's line names the host file as typed,
    // after the screen, its UTF-8 whole and no control byte in it
    std::ofstream(work / "caf\xc3\xa9\x1b[2J.gif") << "not a picture";
    ASSERT_TRUE(startInPty(run, work, {"caf\xc3\xa9\x1b[2J.gif"}, {{"VISTREL_HOST", "terminal"}}));
    readUntil(
        run, [] { return false; }, 1.5);
    typeBytes(run, "\x1b");
    ASSERT_TRUE(waitForEnd(run, 10));
    const size_t left = run.output.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    const std::string after = run.output.substr(left + 8);
    EXPECT_NE(after.find("caf\xc3\xa9"), std::string::npos) << after;
    EXPECT_EQ(after.find('\x1b'), std::string::npos) << after;
}

TEST_F(TerminalHostInPty, ANameWithControlBytesNeverReachesTheTerminalRaw) {
    // A host name holding ESC and BEL: shown under its alias on the list, and
    // never one raw control byte in all the program writes.
    writeFile(work / "evil\x1b]2;owned\x07.gif", encodeGif(bandedPicture(64, 48, 3)));
    ASSERT_TRUE(startInPty(run, work, {}, {{"VISTREL_HOST", "terminal"}}));
    readUntil(
        run, [&] { return run.model.rowText(0).find("Files") != std::string::npos; }, 10);
    typeBytes(run, "\x1b");
    waitForEnd(run, 10);
    EXPECT_EQ(run.output.find("owned\x07"), std::string::npos);
    EXPECT_EQ(run.output.find("\x1b]"), std::string::npos);
}

} // namespace

namespace {

// The pretend terminal of these tests: 8 x 16 cells, 640 x 400 pixels.
PretendTerminal pictureTerminal() {
    PretendTerminal terminal;
    terminal.pixelWidth = 640;
    terminal.pixelHeight = 400;
    return terminal;
}

// In 640 x 400 pixels the 4:3 area is 533 x 400, from pixel 53: cell 6 and
// 5 pixels into it, or cell 6 itself for sixel, which starts at a cell.
constexpr int AreaWidth = 533;
constexpr int AreaHeight = 400;

std::string compareCanvas(const Canvas& got, int left, int top, const Canvas& expected,
                          int tolerance) {
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const uint32_t a = got.at(left + x, top + y);
            const uint32_t b = expected.at(x, y);
            for (int shift = 0; shift <= 16; shift += 8) {
                const int difference =
                    static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
                if (difference > tolerance || difference < -tolerance) {
                    char text[96];
                    std::snprintf(text, sizeof text, "pixel %d,%d is %06X, expected %06X", x, y, a,
                                  b);
                    return text;
                }
            }
        }
    }
    return {};
}

Canvas kittyCanvas(const PictureCapture& picture) {
    Canvas canvas;
    canvas.width = picture.width;
    canvas.height = picture.height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            canvas.pixels.push_back(picture.pixel(x, y));
    return canvas;
}

// Every sixel sent so far drawn where it began, on a 640 x 400 screen.
Canvas sixelScreen(const TerminalModel& model) {
    Canvas canvas;
    canvas.width = 640;
    canvas.height = 400;
    canvas.pixels.assign(640 * 400, 0xFF000000);
    for (size_t i = 0; i < model.sixels.size(); ++i)
        drawSixel(canvas, model.sixels[i], model.sixelPlaces[i].first * 8,
                  model.sixelPlaces[i].second * 16);
    return canvas;
}

} // namespace

// Waits until the last kitty image is the whole 4:3 area showing expected;
// the last difference if it never is.
std::string waitForKittyPicture(PtyRun& run, const Canvas& expected) {
    std::string difference = "no picture";
    readUntil(
        run,
        [&] {
            const PictureCapture picture = lastKittyPicture(run.model.kittyCommands);
            if (picture.width != AreaWidth || picture.height != AreaHeight)
                return false;
            difference = compareCanvas(kittyCanvas(picture), 0, 0, expected, 0);
            return difference.empty();
        },
        15);
    return difference;
}

TEST_F(TerminalHostInPty, KittyPictureIsTheCaptureExactlyInTheFourByThreeArea) {
    const Canvas expected = scaledCapture(headlessPicture({"DELTA.GIF"}), AreaWidth, AreaHeight);
    PretendTerminal terminal = pictureTerminal();
    terminal.kittyGraphics = true;
    ASSERT_TRUE(startInPty(run, work, {"DELTA.GIF"}, {{"VISTREL_HOST", "terminal"}}, terminal));
    EXPECT_EQ(waitForKittyPicture(run, expected), "");
    EXPECT_EQ(lastKittyKey(run.model.kittyCommands, "X"), 5);
    EXPECT_EQ(lastKittyKey(run.model.kittyCommands, "Y"), 0);
    EXPECT_EQ(run.model.kittyPlaces.back(), std::make_pair(6, 0));
    EXPECT_TRUE(run.model.sixels.empty());
    // ESC: the image deleted on the way out
    typeBytes(run, "\x1b");
    ASSERT_TRUE(waitForEnd(run, 10));
    EXPECT_NE(run.model.kittyCommands.back().find("a=d"), std::string::npos);
}

// curl ... | vistrel - over ssh: standard input is the picture, so the keys
// come from the controlling terminal, and with no display that terminal is
// the host chosen.
TEST_F(TerminalHostInPty, APictureOnStandardInputIsShownWithKeysFromTheTerminal) {
    const Canvas expected = scaledCapture(headlessPicture({"DELTA.GIF"}), AreaWidth, AreaHeight);
    PretendTerminal terminal = pictureTerminal();
    terminal.kittyGraphics = true;
    const std::string command =
        "exec '" + std::string(VISTREL_BINARY) + "' - < '" + (work / "DELTA.GIF").string() + "'";
    ASSERT_TRUE(startInPty(run, work, {"-c", command}, {}, terminal, "/bin/sh"));
    EXPECT_EQ(waitForKittyPicture(run, expected), "");
    typeBytes(run, " ");
    ASSERT_TRUE(waitForEnd(run, 10));
    EXPECT_EQ(run.exitCode, 0);
    expectTerminalRestored("after a picture from standard input");
}

TEST_F(TerminalHostInPty, SixelPictureIsTheCaptureInSixteenRegisters) {
    // Off the terminal's last line, which would scroll: 4:3 in 24 rows, 512 x
    // 384 from cell 8.
    const Canvas expected = scaledCapture(headlessPicture({"DELTA.GIF"}), 512, 384);
    PretendTerminal terminal = pictureTerminal();
    terminal.deviceAttributes = "\x1b[?62;4;22c";
    ASSERT_TRUE(startInPty(run, work, {"DELTA.GIF"}, {{"VISTREL_HOST", "terminal"}}, terminal));
    std::string difference = "no picture";
    readUntil(
        run,
        [&] {
            if (run.model.sixels.empty())
                return false;
            // 33 % and 67 % come back as 84 and 171: one level off at most
            difference = compareCanvas(sixelScreen(run.model), 64, 0, expected, 1);
            return difference.empty();
        },
        15);
    EXPECT_EQ(difference, "");
    for (const std::string& sixel : run.model.sixels)
        EXPECT_EQ(sixel.find("#16"), std::string::npos) << "more than sixteen registers";
    for (const std::string& command : run.model.kittyCommands)
        EXPECT_EQ(command.find("a=T"), std::string::npos) << "a kitty image as well";
}

TEST_F(TerminalHostInPty, BlocksShowEachHalfCellWithinTheColoursItCovers) {
    const PictureCapture capture = headlessPicture({"DELTA.GIF"});
    // 24-bit colour: with 16 the averages would be held to the nearest of them
    ASSERT_TRUE(startInPty(run, work, {"DELTA.GIF"},
                           {{"VISTREL_HOST", "terminal"}, {"COLORTERM", "truecolor"}},
                           pictureTerminal()));
    ASSERT_TRUE(readUntil(
        run, [&] { return run.model.at(40, 12).glyph == U'\u2580'; }, 15));
    // 67 columns by 50 half rows: 533 / 8 and 400 / 8, centred
    int blocks = 0;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const ModelCell& cell = run.model.at(column, row);
            const bool inside = column >= 6 && column < 73;
            ASSERT_EQ(cell.glyph == U'\u2580', inside) << column << "," << row;
            if (!inside)
                continue;
            ++blocks;
            for (int half = 0; half < 2; ++half) {
                const uint32_t colour = half == 0 ? cell.foreground : cell.background;
                const int x0 = (column - 6) * 640 / 67;
                const int x1 = (column - 5) * 640 / 67;
                const int y0 = (row * 2 + half) * 350 / 50;
                const int y1 = (row * 2 + half + 1) * 350 / 50;
                for (int shift = 0; shift <= 16; shift += 8) {
                    int low = 255;
                    int high = 0;
                    for (int y = y0; y < y1; ++y) {
                        for (int x = x0; x < x1; ++x) {
                            const int level = static_cast<int>(capture.pixel(x, y) >> shift & 0xFF);
                            low = std::min(low, level);
                            high = std::max(high, level);
                        }
                    }
                    const int level = static_cast<int>(colour >> shift & 0xFF);
                    ASSERT_TRUE(level >= low && level <= high)
                        << column << "," << row << " half " << half << ": " << level << " not in "
                        << low << "-" << high;
                }
            }
        }
    }
    EXPECT_EQ(blocks, 67 * 25);
}

TEST_F(TerminalHostInPty, ShiftKeysScrollATallPictureInBothKeyForms) {
    writeFile(work / "TALL.GIF", encodeGif(bandedPicture(640, 480, 30)));
    const fs::path bottom = captures / "bottom.png";
    runHeadless(work, {"TALL.GIF"}, "idle\nhold lshift 200\ncapture " + bottom.string() + "\n");
    const Canvas expected = scaledCapture(readPngCapture(bottom), AreaWidth, AreaHeight);
    const Canvas top = scaledCapture(headlessPicture({"TALL.GIF"}), AreaWidth, AreaHeight);
    ASSERT_NE(compareCanvas(top, 0, 0, expected, 0), "") << "the picture does not scroll";
    for (const bool kitty : {false, true}) {
        PretendTerminal terminal = pictureTerminal();
        terminal.kittyGraphics = true;
        terminal.kittyKeyboard = kitty;
        ASSERT_TRUE(startInPty(run, work, {"TALL.GIF"}, {{"VISTREL_HOST", "terminal"}}, terminal));
        ASSERT_TRUE(readUntil(
            run,
            [&] {
                const PictureCapture picture = lastKittyPicture(run.model.kittyCommands);
                return picture.width == AreaWidth &&
                       compareCanvas(kittyCanvas(picture), 0, 0, top, 0).empty();
            },
            15))
            << "the picture's top never showed";
        std::string difference = "no picture";
        auto atBottom = [&] {
            const PictureCapture picture = lastKittyPicture(run.model.kittyCommands);
            difference = compareCanvas(kittyCanvas(picture), 0, 0, expected, 0);
            return difference.empty();
        };
        if (kitty) {
            // the left shift held down, as kitty reports it, then let go
            typeBytes(run, "\x1b[57441;2u");
            readUntil(run, atBottom, 15);
            typeBytes(run, "\x1b[57441;2:3u");
        } else {
            // Shift+Down repeating every 30 ms, as a held key does
            for (int i = 0; i < 200 && !atBottom(); ++i) {
                typeBytes(run, "\x1b[1;2B");
                readUntil(
                    run, [] { return false; }, 0.03, 0);
            }
            readUntil(run, atBottom, 5);
        }
        EXPECT_EQ(difference, "") << (kitty ? "kitty keyboard" : "Shift+Down");
        closePty(run);
    }
}
