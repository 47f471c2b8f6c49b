// The command line's messages and exit codes, and the roads that leave the
// single picture: what the user sees on the text screen and what the shell
// that started the program gets back.
#include <gtest/gtest.h>

#include "program_run.h"

using namespace program_test;

namespace {

struct StartupCase {
    const char* label;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    // the one line on standard output
    const char* line;
    // the BIOS mode left on screen: 3 as the PC started, 2 once the program set text mode
    int screenMode;
    // the host's one line on standard error, naming what was typed (null: none)
    const char* hostLine;
};

// Each ends the run with exit code 1 and one line, nothing drawn.
// clang-format off
const StartupCase StartupCases[] = {
    {"unknown letter", {"-x", "PIC"}, {}, "Unrecognized option -x", 3,
     "vistrel: unrecognized option -x; see vistrel --help\n"},
    {"unknown word after a good option", {"-v", "-Quiet", "PIC"}, {}, "Unrecognized option -Quiet", 3,
     "vistrel: unrecognized option -Quiet; see vistrel --help\n"},
    {"nothing matches", {"NOPE"}, {}, "No matching files", 2, "vistrel: NOPE: no matching files\n"},
    {"a name that cannot be an option", {"-typo.gif"}, {}, "No matching files", 2,
     "vistrel: -typo.gif: no matching files\n"},
    {"typed directory has no match", {"SUB\\PIC"}, {}, "No matching files", 2,
     "vistrel: SUB\\PIC: no matching files\n"},
    {"missing slide file", {"@NOPE"}, {}, "Cannot open slide file \\gif\\NOPE.sld", 2,
     "vistrel: @NOPE: cannot open it as a slide file\n"},
    {"too little memory", {"PIC"}, {{"VISTREL_DOS_MEMORY_KB", "150"}}, "Insufficient memory to run Vistrel", 3,
     nullptr},
};
// clang-format on

TEST(CommandLine, StartupErrorsPrintOneLineAndExitWithOne) {
    for (const StartupCase& row : StartupCases) {
        SCOPED_TRACE(row.label);
        ScratchRun run("startup_error");
        writeFileBytes(run / "PIC.GIF", encodeGif(layeredPicture(64, 64, 6)));
        fs::create_directories(run / "SUB");
        run.run(row.args, "idle\ncapture end.json\n", row.env);
        EXPECT_EQ(run.result.exitCode, 1) << run.result.standardError;
        EXPECT_EQ(run.result.standardOutput, std::string(row.line) + "\n");
        EXPECT_EQ(run.result.standardError, row.hostLine == nullptr ? "" : row.hostLine);
        TextCapture end = readJsonCapture(run / "end.json");
        EXPECT_EQ(trimmedRow(end, 0), row.line);
        EXPECT_EQ(end.mode, row.screenMode);
    }
}

// A picture cut off after its first line starts shows what it drew first;
// the message comes after the key, and the key after that ends with the notice.
struct BrokenCase {
    const char* label;
    // what the file holds
    std::vector<uint8_t> bytes;
    // true when the message waits until the drawn part was looked at
    bool drawnFirst;
    const char* message;
    // the key that dismisses the message
    const char* key;
};

std::vector<uint8_t> withoutTrailer() {
    GifDescription gif = layeredPicture(320, 200, 6);
    gif.trailer = false;
    return encodeGif(gif);
}

std::vector<uint8_t> cutInHalf() {
    std::vector<uint8_t> bytes = encodeGif(layeredPicture(640, 350, 64));
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// Data that end with their terminator but neither an end code nor the
// image's last pixel.
std::vector<uint8_t> shortOfTheLastPixel() {
    GifDescription gif = layeredPicture(320, 200, 6);
    gif.images.resize(1);
    gif.images[0].pixels.pop_back();
    gif.images[0].endCode = false;
    return encodeGif(gif);
}

TEST(CommandLine, DecodeErrorsShowTheirMessageAtTheRightTime) {
    // clang-format off
    const BrokenCase cases[] = {
        {"not a GIF", {'H', 'e', 'l', 'l', 'o', '\n'}, false, "Not a GIF File", "SPACE"},
        {"empty file", {}, false, "Not a GIF File", "ESC"},
        {"no trailer", withoutTrailer(), true, "Early End of File", "ENTER"},
        {"cut in half", cutInHalf(), true, "Error Expanding Data", "ESC"},
        {"data end before the last pixel", shortOfTheLastPixel(), true, "Error Expanding Data", "SPACE"},
    };
    // clang-format on
    for (const BrokenCase& row : cases) {
        SCOPED_TRACE(row.label);
        ScratchRun run("decode_error");
        writeFileBytes(run / "PIC.GIF", row.bytes);
        std::string script = "idle\ncapture first.json\ncapture first.png\n";
        if (row.drawnFirst)
            script += "key SPACE\nidle\ncapture message.json\n";
        script += std::string("key ") + row.key + "\nidle\ncapture end.json\n";
        run.run({"pic"}, script);
        ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;

        std::string expectedLine = std::string("pic.gif:  ") + row.message;
        TextCapture first = readJsonCapture(run / "first.json");
        if (row.drawnFirst) {
            EXPECT_NE(first.mode, 2);
            TextCapture message = readJsonCapture(run / "message.json");
            EXPECT_EQ(message.mode, 2);
            EXPECT_EQ(trimmedRow(message, 0), expectedLine);
        } else {
            EXPECT_EQ(first.mode, 2);
            EXPECT_EQ(trimmedRow(first, 0), expectedLine);
            EXPECT_EQ(trimmedRow(first, 1), "");
        }
        EXPECT_NE(run.result.standardOutput.find(expectedLine + "\n"), std::string::npos);
        expectExitNotice(readJsonCapture(run / "end.json"));
    }
}

// The part of a cut picture that was decoded is on screen as giflib gives the
// same lines, and the lines never reached show the background.
TEST(CommandLine, CutPictureShowsItsDecodedTop) {
    ScratchRun run("cut_picture");
    GifDescription gif = layeredPicture(640, 350, 64);
    gif.images.resize(1);
    std::vector<uint8_t> whole = encodeGif(gif);
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() / 2));
    writeFileBytes(run / "PIC.GIF", cut);
    run.run({"PIC"}, "idle\ncapture first.png\nkey SPACE\nidle\nkey SPACE\nidle\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;

    ExpectedScreen expected = expectedScreen(decodeWithGiflib(whole), 16, OracleAdapter::Vga);
    PictureCapture shown = readPngCapture(run / "first.png");
    ASSERT_EQ(shown.height, 350);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(shown.pixel(x, y), expected.pixel(x, y)) << x << ", " << y;
    // the cleared screen in the background colour, where no line was decoded
    GiflibPicture nothingDrawn = decodeWithGiflib(whole);
    nothingDrawn.images.clear();
    ExpectedScreen background = expectedScreen(nothingDrawn, 16, OracleAdapter::Vga);
    for (int x = 0; x < 640; ++x)
        ASSERT_EQ(shown.pixel(x, 349), background.pixel(x, 349)) << x;
}

// A pattern opens the selection screen; after the picture under the cursor
// was viewed the next pass starts afresh (sorted by name, cursor on the first
// entry); ESC ends with the notice.
TEST(CommandLine, PatternOpensTheSelectionScreenInPasses) {
    ScratchRun run("selection_road");
    for (const char* name : {"TWO.GIF", "ONE.GIF", "THREE.GIF"})
        writeFileBytes(run / name, encodeGif(layeredPicture(64, 64, 6)));
    run.run({}, "idle\n"
                "capture list.json\n"
                "key DOWN\n"
                "key ENTER\n"
                "idle\n"
                "capture picture.json\n"
                "key SPACE\n"
                "idle\n"
                "capture again.json\n"
                "key ESC\n"
                "idle\n"
                "capture end.json\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
    TextCapture list = readJsonCapture(run / "list.json");
    EXPECT_EQ(list.mode, 2);
    std::string screen;
    for (int row = 0; row < 25; ++row)
        screen += list.rowBytes(row);
    size_t one = screen.find("ONE"), three = screen.find("THREE"), two = screen.find("TWO");
    ASSERT_NE(one, std::string::npos);
    ASSERT_NE(three, std::string::npos);
    ASSERT_NE(two, std::string::npos);
    EXPECT_LT(one, three);
    EXPECT_LT(three, two);
    EXPECT_EQ(list.cursorRow, 25);

    EXPECT_NE(readJsonCapture(run / "picture.json").mode, 2);
    TextCapture again = readJsonCapture(run / "again.json");
    EXPECT_EQ(again.text, list.text);
    EXPECT_EQ(again.attr, list.attr);
    EXPECT_EQ(again.cursorRow, 25);
    expectExitNotice(readJsonCapture(run / "end.json"));
}

// A slide file's show runs until ESC, which ends it with the notice.
TEST(CommandLine, SlideFileArgumentStartsTheShow) {
    ScratchRun run("slide_road");
    writeFileBytes(run / "PIC.GIF", encodeGif(layeredPicture(640, 350, 6)));
    writeFileBytes(run / "SHOW.SLD", {'P', 'I', 'C', '\r', '\n'});
    run.run({"@show"}, "idle\ncapture shown.json\nkey ESC\nidle\ncapture end.json\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
    EXPECT_EQ(readJsonCapture(run / "shown.json").mode, 16);
    expectExitNotice(readJsonCapture(run / "end.json"));
}

} // namespace

namespace {

// At a message on the selection screen another key goes back to the list and
// ESC ends the program with the notice.
TEST(CommandLine, EscapeAtAMessageEndsTheProgram) {
    ScratchRun run("message_escape");
    writeFileBytes(run / "BAD.GIF", {'G', 'I', 'F', '8', '9'});
    run.run({"*.GIF"}, "idle\n"
                       "capture list.json\n"
                       "key ENTER\n"
                       "idle\n"
                       "capture message.json\n"
                       "key SPACE\n"
                       "idle\n"
                       "capture back.json\n"
                       "key ENTER\n"
                       "idle\n"
                       "key ESC\n"
                       "idle\n"
                       "capture end.json\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
    TextCapture message = readJsonCapture(run / "message.json");
    EXPECT_EQ(trimmedRow(message, 0), "BAD.GIF:  Not a GIF File");
    TextCapture list = readJsonCapture(run / "list.json");
    TextCapture back = readJsonCapture(run / "back.json");
    EXPECT_EQ(back.text, list.text);
    expectExitNotice(readJsonCapture(run / "end.json"));
}

} // namespace
