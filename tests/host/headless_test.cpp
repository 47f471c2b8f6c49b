// The whole program under the headless host: exit codes, captures and
// repeatable runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "support/gif_fixtures.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Headless : public ::testing::Test {
  protected:
    fs::path work;
    void SetUp() override {
        work = makeScratchDirectory("headless");
        // Not a GIF: the program shows its message and waits for a key.
        std::ofstream(work / "junk.gif") << "not a picture";
    }
    void TearDown() override { fs::remove_all(work); }
};

TEST_F(Headless, TooLittleMemoryIsAStartUpError) {
    HeadlessResult result = runHeadless(work, {}, "", {{"VISTREL_DOS_MEMORY_KB", "100"}});
    EXPECT_EQ(result.exitCode, 1) << result.standardError;
    EXPECT_EQ(result.standardOutput, "Insufficient memory to run Vistrel\n");
}

TEST_F(Headless, CapturesBeforeTheProgramRunsShowTheBlankTextScreen) {
    fs::create_directory(work / "empty");
    HeadlessResult result =
        runHeadless(work / "empty", {}, "capture blank.json\ncapture blank.png\n");
    EXPECT_EQ(result.exitCode, 1) << "no GIF files here: " << result.standardOutput;
    TextCapture text = readJsonCapture(work / "empty" / "blank.json");
    EXPECT_EQ(text.tick, 0U);
    EXPECT_EQ(text.cursorColumn, 0);
    EXPECT_EQ(text.cursorRow, 0);
    EXPECT_EQ(text.startAddress, 0);
    EXPECT_EQ(text.palette,
              (std::array<int, 17>{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63, 0}));
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(text.rowBytes(row), std::string(80, ' ')) << "row " << row;
        std::string greyOnBlack;
        for (int column = 0; column < 80; ++column) {
            greyOnBlack += "07";
        }
        EXPECT_EQ(text.attr[static_cast<size_t>(row)], greyOnBlack) << "row " << row;
    }
    PictureCapture picture = readPngCapture(work / "empty" / "blank.png");
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 400);
    // Only the cursor, two grey lines at the top left, is lit.
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            uint32_t expected = (x < 8 && (y == 14 || y == 15)) ? 0xAAAAAA : 0;
            ASSERT_EQ(picture.pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(Headless, TheMessageScreenIsCapturedAndTheScriptRunsOut) {
    HeadlessResult result =
        runHeadless(work, {"junk.gif"}, "idle\ncapture message.json\ncapture message.png\n");
    EXPECT_EQ(result.exitCode, 3) << result.standardError;
    EXPECT_NE(result.standardError.find("script ran out"), std::string::npos)
        << result.standardError;
    // the host's line naming the file, then the end of the script
    EXPECT_EQ(result.standardError.rfind("vistrel: junk.gif: not a GIF file\n", 0), 0U)
        << result.standardError;
    EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 2);
    EXPECT_NE(result.standardOutput.find("Not a GIF File"), std::string::npos);
    TextCapture text = readJsonCapture(work / "message.json");
    EXPECT_EQ(text.mode, 2);
    EXPECT_NE(text.rowBytes(0).find("Not a GIF File"), std::string::npos) << text.rowBytes(0);
    EXPECT_EQ(text.cursorRow, 1);
    PictureCapture picture = readPngCapture(work / "message.png");
    int lit = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 640; ++x) {
            lit += picture.pixel(x, y) == 0xAAAAAA;
        }
    }
    EXPECT_GT(lit, 100) << "the message is drawn in light grey";
}

TEST_F(Headless, TheSameRunTwiceGivesTheSameBytes) {
    const std::string script = "idle\ncapture one.png\ncapture one.json\nwait 40\nkey ESC\n";
    HeadlessResult first = runHeadless(work, {"junk.gif"}, script);
    std::string png = fileBytes(work / "one.png");
    std::string json = fileBytes(work / "one.json");
    fs::remove(work / "one.png");
    fs::remove(work / "one.json");
    HeadlessResult second = runHeadless(work, {"junk.gif"}, script);
    EXPECT_EQ(first.exitCode, second.exitCode);
    EXPECT_EQ(first.standardOutput, second.standardOutput);
    ASSERT_FALSE(png.empty());
    EXPECT_TRUE(png == fileBytes(work / "one.png")) << "PNG bytes differ";
    EXPECT_EQ(json, fileBytes(work / "one.json"));
}

TEST_F(Headless, CapturesLeftWhenTheProgramEndsShowItsLastScreen) {
    HeadlessResult result =
        runHeadless(work, {"junk.gif"}, "idle\nkey ESC\nwait 5\nkey ENTER\ncapture end.json\n");
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    TextCapture text = readJsonCapture(work / "end.json");
    EXPECT_EQ(text.cursorRow, 11) << "below the exit notice";
}

TEST_F(Headless, HostFailuresHaveTheirOwnExitCodes) {
    const std::vector<std::string> junk = {"junk.gif"};
    // Scripts that are no script files: read whole, they would fill memory or wait for ever.
    fs::path side = makeScratchDirectory("scripts");
    const std::string fifo = (side / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = (side / "big.txt").string();
    std::ofstream(big) << "idle\n";
    ASSERT_EQ(truncate(big.c_str(), 16 * 1024 * 1024 + 1), 0);
    const std::string atLimit = (side / "limit.txt").string();
    std::ofstream(atLimit) << "idle\nkey ESC\n#";
    ASSERT_EQ(truncate(atLimit.c_str(), 16 * 1024 * 1024), 0) << "a comment of NUL bytes";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string script;
        std::vector<std::pair<std::string, std::string>> env;
        int exitCode;
        const char* said;
    };
    const Case cases[] = {
        {"unknown command",
         junk,
         "idle\nfrobnicate\n",
         {},
         2,
         "line 2: unknown command 'frobnicate'"},
        {"unknown key", junk, "key ESCAPADE\n", {}, 2, "line 1: unknown key name 'ESCAPADE'"},
        {"unknown host", junk, "", {{"VISTREL_HOST", "window"}}, 2, "VISTREL_HOST=window"},
        {"script missing",
         junk,
         "",
         {{"VISTREL_SCRIPT", "/nonexistent/script"}},
         2,
         "/nonexistent/script"},
        {"script is a directory",
         junk,
         "",
         {{"VISTREL_SCRIPT", side.string()}},
         2,
         "is a directory"},
        {"script is a FIFO", junk, "", {{"VISTREL_SCRIPT", fifo}}, 2, "not a regular file"},
        {"script is a device",
         junk,
         "",
         {{"VISTREL_SCRIPT", "/dev/zero"}},
         2,
         "not a regular file"},
        {"script over 16 MiB", junk, "", {{"VISTREL_SCRIPT", big}}, 2, "bigger than 16 MiB"},
        {"bad font",
         junk,
         "capture a.png\n",
         {{"VISTREL_FONT", "/nonexistent/font.psf.gz"}},
         2,
         "/nonexistent/font.psf.gz"},
        {"script ran out at a message", junk, "", {}, 3, "script ran out"},
        {"script ran out on the polling list screen", {}, "", {}, 3, "script ran out"},
        {"past the tick limit",
         junk,
         "wait 500\n",
         {{"VISTREL_MAX_TICKS", "100"}},
         4,
         "VISTREL_MAX_TICKS"},
    };
    for (const Case& c : cases) {
        HeadlessResult result = runHeadless(work, c.args, c.script, c.env);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.standardError;
        EXPECT_NE(result.standardError.find(c.said), std::string::npos)
            << c.what << ": " << result.standardError;
    }
    HeadlessResult result = runHeadless(work, junk, "", {{"VISTREL_SCRIPT", atLimit}});
    EXPECT_EQ(result.exitCode, 0) << "16 MiB itself is read: " << result.standardError;
    fs::remove_all(side);
}

TEST_F(Headless, TypedKeysWaitForRoomInsteadOfBeingDropped) {
    // Twelve pictures on the list, and 23 keys typed at once: SPACE, then
    // DOWN SPACE for each further file. The ring holds fifteen; the rest must
    // wait for room, or some files stay unselected.
    constexpr int Files = 12;
    GifDescription picture;
    picture.width = 4;
    picture.height = 2;
    picture.globalTable = {0, 0, 0, 255, 255, 255};
    picture.images = {{0, 0, 4, 2, false, {}, {0, 1, 0, 1, 1, 0, 1, 0}}};
    const std::vector<uint8_t> bytes = encodeGif(picture);
    fs::create_directory(work / "list");
    for (int i = 0; i < Files; ++i)
        writeFileBytes(work / "list" / ("PIC" + std::to_string(10 + i) + ".GIF"), bytes);
    std::string script = "idle\nkey SPACE\n";
    for (int i = 1; i < Files; ++i)
        script += "key DOWN\nkey SPACE\n";
    script += "idle\ncapture list.json\nkey ESC\n";
    HeadlessResult result = runHeadless(work / "list", {}, script);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;

    // One column of entries, one a row: the first decoded ahead (green), every
    // other one selected (yellow), the cursor bar on the last.
    TextCapture list = readJsonCapture(work / "list" / "list.json");
    constexpr int CursorBar = 0x10;
    for (int row = 1; row <= Files; ++row) {
        const int expected = (row == 1 ? 0x02 : 0x0E) | (row == Files ? CursorBar : 0);
        EXPECT_EQ(list.attributeAt(0, row), expected)
            << "row " << row << ": " << list.rowBytes(row);
    }
}

// Every screen is shown 4:3 whatever its lines: the PNG's pHYs says how
// much taller than wide its pixels are, x : y = 640 x 3 : lines x 4.
TEST_F(Headless, CapturesRecordThePixelShapeThatMakesTheScreenFourByThree) {
    GifDescription gif;
    gif.width = 640;
    gif.height = 480;
    gif.globalTable = {0, 0, 0, 255, 255, 255};
    GifImageDescription image;
    image.width = 640;
    image.height = 480;
    image.pixels.assign(640 * 480, 1);
    gif.images.push_back(image);
    const std::vector<uint8_t> bytes = encodeGif(gif);
    std::ofstream(work / "WHITE.GIF", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const struct {
        std::vector<std::string> args;
        int lines;
        uint32_t perUnitX;
        uint32_t perUnitY;
    } cases[] = {
        {{}, 400, 6, 5},
        {{"WHITE.GIF"}, 350, 48, 35},
        {{"-v", "WHITE.GIF"}, 480, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines");
        runHeadless(work, c.args, "idle\ncapture shape.png\n");
        const PictureCapture picture = readPngCapture(work / "shape.png");
        EXPECT_EQ(picture.height, c.lines);
        EXPECT_EQ(picture.pixelsPerUnitX, c.perUnitX);
        EXPECT_EQ(picture.pixelsPerUnitY, c.perUnitY);
    }
}

// The window host's library is opened only when the window host starts: the
// dynamic loader's own account of a headless run names no SDL2.
TEST_F(Headless, LoadsNoSdlLibrary) {
    HeadlessResult result =
        runHeadless(work, {"junk.gif"}, "idle\nkey ESC\n", {{"LD_DEBUG", "libs"}});
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_NE(result.standardError.find("libc.so"), std::string::npos)
        << "the loader said nothing: " << result.standardError.substr(0, 200);
    EXPECT_EQ(result.standardError.find("libSDL2"), std::string::npos);
}

} // namespace
