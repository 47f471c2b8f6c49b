// The single picture of the command line through the headless host: shown at
// once in the mode the options and the adapter choose, every pixel as
// giflib's decode and the display rules give it, scrollable, then the notice.
#include <gtest/gtest.h>

#include "program_run.h"

using namespace program_test;

namespace {

// idle until drawn, capture, dismiss, capture the notice left at the end
// clang-format off
const char* ShowAndDismiss =
    "idle\n"
    "capture shown.png\n"
    "capture shown.json\n"
    "key SPACE\n"
    "idle\n"
    "capture end.json\n";
// clang-format on

struct ModeCase {
    const char* label;
    std::vector<std::string> args;
    // VISTREL_ADAPTER
    const char* adapter;
    OracleAdapter oracleAdapter;
    int displayMode;
    uint16_t width, height;
    int colourCount;
    // BIOS mode the capture must report; -1: the VEGA mode, told by its 480 lines
    int captureMode;
};

// clang-format off
const ModeCase ModeCases[] = {
    {"default, small: doubled both ways in mode 16", {"PIC"}, "vga", OracleAdapter::Vga, 16, 320, 200, 6, 16},
    {"default, many colours", {"pic"}, "vga", OracleAdapter::Vga, 16, 300, 180, 64, 16},
    {"-v small: doubled in 480 lines", {"-v", "PIC"}, "vga", OracleAdapter::Vga, 18, 320, 200, 64, 18},
    {"-t wide: lines doubled only", {"-t", "PIC"}, "vga", OracleAdapter::Vga, 37, 640, 200, 64, 37},
    {"-a 400 lines", {"-a", "PIC"}, "vga", OracleAdapter::Vga, 38, 640, 400, 6, 38},
    {"-g 350 lines stays in mode 16", {"-g", "PIC.GIF"}, "vga", OracleAdapter::Vga, 115, 640, 350, 64, 16},
    {"-m300 is mode 44", {"-m300", "PIC"}, "vga", OracleAdapter::Vga, 44, 512, 420, 64, 44},
    {"-f wide: first 175 lines doubled", {"-f", "PIC"}, "vga", OracleAdapter::Vga, 0, 640, 200, 64, 16},
    {"-f small: not doubled", {"/F", "PIC"}, "vga", OracleAdapter::Vga, 0, 320, 200, 6, 16},
    {"VEGA found without options", {"PIC"}, "vega", OracleAdapter::Vega, 255, 320, 200, 64, -1},
    {"VEGA not used after -e", {"-e", "PIC"}, "vega", OracleAdapter::Vega, 16, 320, 200, 64, 16},
    {"options after the file are ignored", {"PIC", "-v", "-x"}, "vga", OracleAdapter::Vga, 16, 640, 480, 6, 16},
    {"no global table", {"PIC"}, "vga", OracleAdapter::Vga, 16, 200, 100, 0, 16},
    {"EGA adapter", {"PIC"}, "ega", OracleAdapter::Ega, 16, 1000, 700, 64, 16},
};
// clang-format on

TEST(SinglePicture, ShownInTheChosenModeAsGiflibDecodesIt) {
    for (const ModeCase& row : ModeCases) {
        SCOPED_TRACE(row.label);
        ScratchRun run("single_mode");
        std::vector<uint8_t> bytes =
            encodeGif(layeredPicture(row.width, row.height, row.colourCount));
        writeFileBytes(run / "PIC.GIF", bytes);
        run.run(row.args, ShowAndDismiss, {{"VISTREL_ADAPTER", row.adapter}});
        ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;

        GiflibPicture picture = decodeWithGiflib(bytes);
        ASSERT_TRUE(picture.ok);
        ExpectedScreen expected = expectedScreen(picture, row.displayMode, row.oracleAdapter);
        if (row.captureMode >= 0)
            EXPECT_EQ(readJsonCapture(run / "shown.json").mode, row.captureMode);
        EXPECT_EQ(screenDifference(readPngCapture(run / "shown.png"), expected), "");
        expectExitNotice(readJsonCapture(run / "end.json"));
    }
}

// 640 x 480 in the 350-line mode: the left shift key brings the lower lines
// into view and stops two lines short of the limit of 130; the right shift
// key scrolls back.
TEST(SinglePicture, ShiftKeysScrollATallPicture) {
    ScratchRun run("single_scroll");
    std::vector<uint8_t> bytes = encodeWithGiflib(layeredPicture(640, 480, 64));
    writeFileBytes(run / "PIC.GIF", bytes);
    run.run({"PIC"}, "idle\n"
                     "hold lshift 200\n"
                     "capture down.png\n"
                     "capture down.json\n"
                     "hold rshift 10\n"
                     "capture back.png\n"
                     "capture back.json\n"
                     "key ENTER\n"
                     "idle\n"
                     "capture end.json\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
    GiflibPicture picture = decodeWithGiflib(bytes);
    ASSERT_TRUE(picture.ok);

    TextCapture down = readJsonCapture(run / "down.json");
    EXPECT_EQ(down.startAddress, 128 * 80);
    EXPECT_EQ(screenDifference(readPngCapture(run / "down.png"),
                               expectedScreen(picture, 16, OracleAdapter::Vga, 128)),
              "");

    TextCapture back = readJsonCapture(run / "back.json");
    int line = back.startAddress / 80;
    EXPECT_EQ(back.startAddress % 160, 0);
    EXPECT_LT(line, 128);
    EXPECT_GT(line, 0);
    EXPECT_EQ(screenDifference(readPngCapture(run / "back.png"),
                               expectedScreen(picture, 16, OracleAdapter::Vga, line)),
              "");
    expectExitNotice(readJsonCapture(run / "end.json"));
}

// A host path with long names and blanks reaches the program as a DOS path
// of short aliases and opens the picture.
TEST(SinglePicture, HostPathWithLongNamesAndBlanks) {
    ScratchRun run("single_long_name");
    fs::create_directories(run / "My Holiday Pictures");
    std::vector<uint8_t> bytes = encodeGif(layeredPicture(320, 200, 6));
    writeFileBytes(run / "My Holiday Pictures" / "sunset at the beach.gif", bytes);
    std::string hostPath = (run / "My Holiday Pictures" / "sunset at the beach.gif").string();
    run.run({hostPath}, ShowAndDismiss);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
    GiflibPicture picture = decodeWithGiflib(bytes);
    EXPECT_EQ(screenDifference(readPngCapture(run / "shown.png"),
                               expectedScreen(picture, 16, OracleAdapter::Vga)),
              "");
    expectExitNotice(readJsonCapture(run / "end.json"));
}

// An image whose data end with their terminator after its last pixel but
// without an end code is whole: the image after it is drawn too, on both
// roads, as giflib decodes the file.
TEST(SinglePicture, ImageWithoutEndCodeIsWholeAndTheNextIsDrawn) {
    ScratchRun run("no_end_code");
    GifDescription gif = layeredPicture(320, 200, 16);
    gif.images[0].endCode = false;
    std::vector<uint8_t> bytes = encodeGif(gif);
    writeFileBytes(run / "PIC.GIF", bytes);
    showOnBothRoads(run);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
    GiflibPicture picture = decodeWithGiflib(bytes);
    ASSERT_TRUE(picture.ok);
    ASSERT_EQ(picture.images.size(), 2u);
    ExpectedScreen expected = expectedScreen(picture, 0, OracleAdapter::Vga);
    EXPECT_EQ(screenDifference(readPngCapture(run / "direct.png"), expected), "");
    EXPECT_EQ(screenDifference(readPngCapture(run / "buffered.png"), expected), "");
}

// Corrupt data whose first code names a table entry not made yet show the
// same in a fresh process and after a file that made that entry, on both
// roads: the pixels 7, 1, 7, 1 of the sound decode.
TEST(SinglePicture, CorruptFirstCodeShowsTheSameAfterAnyFile) {
    GifDescription gif;
    gif.width = 4;
    gif.height = 1;
    for (int i = 0; i < 8; ++i)
        gif.globalTable.insert(gif.globalTable.end(),
                               {uint8_t(i * 36), uint8_t(255 - i * 36), uint8_t(i % 2 * 255)});
    GifImageDescription image;
    image.width = 4;
    image.height = 1;
    image.imageData = staleEntryImageData();
    gif.images.push_back(image);
    GifDescription filler = gif;
    filler.images[0].imageData = entrySevenImageData();

    GiflibPicture sound;
    sound.ok = true;
    sound.width = 4;
    sound.height = 1;
    sound.globalTable = gif.globalTable;
    sound.images.push_back({0, 0, 4, 1, false, {}, {7, 1, 7, 1}});
    ExpectedScreen expected = expectedScreen(sound, 0, OracleAdapter::Vga);

    ScratchRun alone("stale_alone");
    writeFileBytes(alone / "PIC.GIF", encodeGif(gif));
    alone.run({"-f", "PIC"}, ShowAndDismiss);
    ASSERT_EQ(alone.result.exitCode, 0) << alone.result.standardError;
    EXPECT_EQ(screenDifference(readPngCapture(alone / "shown.png"), expected), "");

    ScratchRun after("stale_after");
    writeFileBytes(after / "FILL.GIF", encodeGif(filler));
    writeFileBytes(after / "PIC.GIF", encodeGif(gif));
    std::ofstream(after / "SHOW.SLD") << "-d-1\r\nFILL.GIF\r\nPIC.GIF\r\nFILL.GIF\r\nPIC.GIF\r\n";
    after.run({"-f", "@show"}, "idle\nkey SPACE\nidle\ncapture buffered.png\nkey ESC\n");
    ASSERT_EQ(after.result.exitCode, 0) << after.result.standardError;
    EXPECT_EQ(screenDifference(readPngCapture(after / "buffered.png"), expected), "");
}

} // namespace
