// Slide shows run whole under the headless host: what each kind of line does,
// how the show repeats, ends and reports bad pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "colour/dither_table.h"
#include "platform/power_on.h"
#include "platform/system_services.h"
#include "show_run.h"

namespace fs = std::filesystem;

namespace {

constexpr Rgb Red{255, 0, 0};
constexpr Rgb Green{0, 255, 0};
constexpr Rgb Blue{0, 0, 255};
constexpr Rgb Yellow{255, 255, 0};

const std::vector<std::string> ShowArgs = {"@show"};

// The pictures shown, text screens left out.
std::vector<int> picturesShown(const std::vector<TextCapture>& frames) {
    std::vector<int> pictures;
    for (int colour : colourRuns(frames)) {
        if (colour != TextScreenShown) {
            pictures.push_back(colour);
        }
    }
    return pictures;
}

// first, second, first, second ... as long as shown.
std::vector<int> alternation(int first, int second, size_t length) {
    std::vector<int> colours;
    for (size_t i = 0; i < length; ++i) {
        colours.push_back(i % 2 == 0 ? first : second);
    }
    return colours;
}

bool blankScreen(const TextCapture& frame) {
    for (int row = 0; row < 25; ++row) {
        for (char c : frame.rowBytes(row)) {
            if (c != ' ' && c != '\0') {
                return false;
            }
        }
    }
    return true;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

TEST(SlideFile, EachLineShowsOnlyItsFirstPicture) {
    ScratchDir dir("slides_tokens");
    dir.write("A.GIF", solidPicture(Red));
    dir.write("B.GIF", solidPicture(Green));
    dir.write("C.GIF", solidPicture(Blue));
    dir.write("D.GIF", solidPicture(Yellow));
    dir.writeText("SHOW.SLD", "-d1\r\nA.GIF,B.GIF\r\nC.GIF D.GIF\r\n");
    const ShowWatch watch = watchShow(dir.path, ShowArgs, "", 40, 5, "key ESC\nwait 5\n");
    EXPECT_EQ(watch.result.exitCode, 0) << watch.result.standardError;
    const std::vector<int> pictures = picturesShown(watch.frames);
    EXPECT_GE(pictures.size(), 6u);
    EXPECT_EQ(pictures, alternation(EgaRed, EgaBlue, pictures.size()));
}

TEST(SlideFile, DelayLinesSetTheTimeOfTheFollowingPictures) {
    ScratchDir dir("slides_delay");
    dir.write("A.GIF", solidPicture(Red));
    dir.write("B.GIF", solidPicture(Green));
    struct Row {
        const char* line;
        int64_t gap[2]; // ticks from A's first showing to B's
    };
    const Row rows[] = {
        {"-d1", {18, 20}},
        {"-d 1", {0, 10}}, // the 1 is a second token: a delay of 0
        {"-D1", {94, 96}}, // upper case is no option: the delay stays 5
        {"-Q", {94, 96}},  // nor does it end the show
        {"-d5,-d1", {94, 96}},
        {"-d65537", {120, 100'000}}, // held to 32,767 seconds, not wrapped to 1
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // A name with an extension of its own keeps it.
        dir.writeText("SHOW.TXT", std::string(row.line) + "\nA.GIF\nB.GIF\n");
        const ShowWatch watch = watchShow(dir.path, {"@show.txt"}, "", 120, 1, "key ESC\nwait 5\n");
        EXPECT_EQ(watch.result.exitCode, 0) << watch.result.standardError;
        const int64_t a = firstTickShowing(watch.frames, EgaRed);
        int64_t b = firstTickShowing(watch.frames, EgaGreen);
        ASSERT_GE(a, 0);
        if (b < 0) {
            b = 10'000; // not within the frames watched
        }
        EXPECT_GE(b - a, row.gap[0]);
        EXPECT_LE(b - a, row.gap[1]);
    }
}

TEST(SlideFile, NegativeDelayAdvancesOnKeys) {
    ScratchDir dir("slides_manual");
    dir.write("A.GIF", solidPicture(Red));
    dir.write("B.GIF", solidPicture(Green));
    dir.writeText("SHOW.SLD", "-d-1\nA.GIF\nB.GIF\n");
    const std::string script = R"(wait 200
capture a.json
key SPACE
wait 3
capture b.json
wait 200
capture b_stays.json
key SPACE
wait 3
capture a_again.json
key ESC
)";
    const HeadlessResult result = runHeadless(dir.path, ShowArgs, script);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(shownColour(readJsonCapture(dir.path / "a.json")), EgaRed);
    EXPECT_EQ(shownColour(readJsonCapture(dir.path / "b.json")), EgaGreen);
    EXPECT_EQ(shownColour(readJsonCapture(dir.path / "b_stays.json")), EgaGreen);
    EXPECT_EQ(shownColour(readJsonCapture(dir.path / "a_again.json")), EgaRed);
}

TEST(SlideFile, LinesLongerThanSeventyNineCharactersGoOnAsTheNextLine) {
    ScratchDir dir("slides_long_line");
    dir.write("A.GIF", solidPicture(Red));
    dir.write("B.GIF", solidPicture(Green));
    // 79 characters of an ignored option, then 21 that name B.
    const std::string longLine = "-" + std::string(78, 'z') + "B.GIF" + std::string(16, ' ');
    ASSERT_EQ(longLine.size(), 100u);
    dir.writeText("SHOW.SLD", "-d1\nA.GIF\n" + longLine + "\n");
    const ShowWatch watch = watchShow(dir.path, ShowArgs, "", 40, 5, "key ESC\nwait 5\n");
    EXPECT_EQ(watch.result.exitCode, 0) << watch.result.standardError;
    const std::vector<int> pictures = picturesShown(watch.frames);
    EXPECT_GE(pictures.size(), 6u);
    EXPECT_EQ(pictures, alternation(EgaRed, EgaGreen, pictures.size()));
}

// EGA colour as RGB, worked out from the bits.
uint32_t egaRgb(uint8_t ega) {
    auto level = [ega](int primaryBit, int secondaryBit) {
        return ((ega >> primaryBit & 1) ? 170u : 0u) + ((ega >> secondaryBit & 1) ? 85u : 0u);
    };
    return level(2, 5) << 16 | level(1, 4) << 8 | level(0, 3);
}

TEST(SlideFile, SinglePictureRepeatsAndLaterPassesAreDithered) {
    ScratchDir dir("slides_dither");
    GifDescription description;
    description.width = 320;
    description.height = 200;
    for (int i = 0; i < 256; ++i) {
        description.globalTable.push_back(static_cast<uint8_t>(200 + i * 37));
        description.globalTable.push_back(static_cast<uint8_t>(100 + i * 91));
        description.globalTable.push_back(static_cast<uint8_t>(50 + i * 151));
    }
    GifImageDescription image;
    image.width = description.width;
    image.height = description.height;
    for (int y = 0; y < description.height; ++y) {
        for (int x = 0; x < description.width; ++x) {
            image.pixels.push_back(static_cast<uint8_t>((x / 3 + y / 5 * 107) & 0xFF));
        }
    }
    description.images.push_back(image);
    dir.write("SMALL.GIF", encodeGif(description));
    dir.writeText("SHOW.SLD", "-d1\nSMALL.GIF\n");

    const std::string script = R"(wait 10
capture straight.json
wait 30
capture dithered.json
capture dithered.png
wait 40
capture again.json
key ESC
)";
    const HeadlessResult result = runHeadless(dir.path, ShowArgs, script);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    const std::array<int, 17> first = readJsonCapture(dir.path / "straight.json").palette;
    const std::array<int, 17> later = readJsonCapture(dir.path / "dithered.json").palette;
    EXPECT_NE(first[0], 0) << "drawn straight onto the screen, the first pass is not dithered";
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(later[r], DitherPalette[static_cast<size_t>(r)]) << "register " << r;
    }
    EXPECT_EQ(readJsonCapture(dir.path / "again.json").palette, later);

    const PictureCapture screen = readPngCapture(dir.path / "dithered.png");
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 350);
    int wrongBlocks = 0;
    for (int y = 0; y < screen.height / 2; ++y) {
        for (int x = 0; x < description.width; ++x) {
            const uint8_t index = image.pixels[static_cast<size_t>(y * description.width + x)];
            const uint8_t* rgb = &description.globalTable[size_t{index} * 3];
            const uint16_t pattern = DitherTable[static_cast<size_t>(
                rgb[0] / 20 * 169 + rgb[1] / 20 * 13 + rgb[2] / 20)];
            // top-left, bottom-left, top-right, bottom-right
            const int dx[4] = {0, 0, 1, 1};
            const int dy[4] = {0, 1, 0, 1};
            for (int k = 0; k < 4; ++k) {
                const uint8_t registerNumber = static_cast<uint8_t>(pattern >> (4 * k) & 0xF);
                const uint32_t expected = egaRgb(DitherPalette[registerNumber]);
                const uint32_t seen = screen.pixel(2 * x + dx[k], 2 * y + dy[k]);
                if (seen != expected && ++wrongBlocks <= 5) {
                    ADD_FAILURE() << "picture pixel (" << x << ", " << y << ") index " << int{index}
                                  << " quarter " << k << ": 0x" << std::hex << seen
                                  << " instead of 0x" << expected;
                }
            }
        }
    }
    EXPECT_EQ(wrongBlocks, 0);
}

// A picture's screen does not depend on the picture before it: a background
// index beyond a two-colour table names no colour of the picture, so it moves
// no register, whether the sixteen-colour picture before it left that index
// mapped or not.
// A 400 x 100 picture of sixteen distinct EGA colours in stripes: every index
// takes a register of its own, so every map entry 0-15 is set when it is shown.
std::vector<uint8_t> sixteenColourStripes() {
    GifDescription sixteen;
    sixteen.width = 400;
    sixteen.height = 100;
    GifImageDescription stripes;
    stripes.width = sixteen.width;
    stripes.height = sixteen.height;
    for (int colour = 0; colour < 16; ++colour) {
        for (int shift : {2, 1, 0}) {
            const int ega = colour < 8 ? colour : 0x38 | (colour & 7);
            const int level = ((ega >> shift) & 1) * 170 + ((ega >> (shift + 3)) & 1) * 85;
            sixteen.globalTable.push_back(static_cast<uint8_t>(level));
        }
    }
    for (int i = 0; i < sixteen.width * sixteen.height; ++i)
        stripes.pixels.push_back(static_cast<uint8_t>(i / 25 % 16));
    sixteen.images.push_back(stripes);
    return encodeGif(sixteen);
}

TEST(SlideFile, BackgroundIndexBeyondTheTableLeavesTheRegistersAlone) {
    ScratchDir dir("slides_background");
    dir.write("SIXTEEN.GIF", sixteenColourStripes());

    GifDescription two;
    two.width = 400;
    two.height = 100;
    two.globalTable = {255, 0, 0, 255, 255, 255};
    two.backgroundIndex = 9;
    GifImageDescription corner;
    corner.width = 200;
    corner.height = 50;
    for (int i = 0; i < corner.width * corner.height; ++i)
        corner.pixels.push_back(static_cast<uint8_t>(i / 7 % 2));
    two.images.push_back(corner);
    dir.write("TWO.GIF", encodeGif(two));

    dir.writeText("ALONE.SLD", "-d-1\nTWO.GIF\n");
    dir.writeText("AFTER.SLD", "-d-1\nSIXTEEN.GIF\nTWO.GIF\n");
    const HeadlessResult alone = runHeadless(
        dir.path, {"@alone"}, "wait 200\ncapture alone.json\ncapture alone.png\nkey ESC\n");
    EXPECT_EQ(alone.exitCode, 0) << alone.standardError;
    const HeadlessResult after = runHeadless(dir.path, {"@after"},
                                             "wait 200\ncapture sixteen.json\nkey SPACE\nwait "
                                             "3\ncapture after.json\ncapture after.png\nkey ESC\n");
    EXPECT_EQ(after.exitCode, 0) << after.standardError;

    const TextCapture aloneScreen = readJsonCapture(dir.path / "alone.json");
    const TextCapture afterScreen = readJsonCapture(dir.path / "after.json");
    ASSERT_EQ(readJsonCapture(dir.path / "sixteen.json").palette[9], 0x39)
        << "the sixteen-colour picture came first";
    EXPECT_EQ(aloneScreen.palette[0], EgaRed) << "index 0 keeps register 0";
    // The registers the picture uses, and the border; those it leaves unused
    // may hold what any earlier picture put there.
    for (size_t r : {size_t{0}, size_t{1}, size_t{16}})
        EXPECT_EQ(afterScreen.palette[r], aloneScreen.palette[r]) << "register " << r;
    const PictureCapture alonePicture = readPngCapture(dir.path / "alone.png");
    const PictureCapture afterPicture = readPngCapture(dir.path / "after.png");
    EXPECT_EQ(alonePicture.pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(alonePicture.pixel(639, 349), 0xFF0000u) << "the area outside the image";
    EXPECT_TRUE(afterPicture.rgb == alonePicture.rgb) << "the two screens differ";
}

// Pixels whose index lies beyond the picture's table name no colour of it
// either: they show as index 0 does, never as an earlier picture mapped them.
TEST(SlideFile, PixelIndexesBeyondTheTableShowAsIndexZero) {
    ScratchDir dir("slides_beyond_table");
    dir.write("SIXTEEN.GIF", sixteenColourStripes());
    GifDescription two;
    two.width = 400;
    two.height = 100;
    two.globalTable = {255, 0, 0, 255, 255, 255};
    GifImageDescription image;
    image.width = two.width;
    image.height = two.height;
    // index 0, 1, then 9 and 5, which the two-colour table does not hold
    for (int i = 0; i < image.width * image.height; ++i)
        image.pixels.push_back(static_cast<uint8_t>(std::array{0, 1, 9, 5}[i / 100 % 4]));
    two.images.push_back(image);
    dir.write("TWO.GIF", encodeGif(two));

    dir.writeText("ALONE.SLD", "-d-1\nTWO.GIF\n");
    dir.writeText("AFTER.SLD", "-d-1\nSIXTEEN.GIF\nTWO.GIF\n");
    const HeadlessResult alone =
        runHeadless(dir.path, {"@alone"}, "wait 200\ncapture alone.png\nkey ESC\n");
    EXPECT_EQ(alone.exitCode, 0) << alone.standardError;
    const HeadlessResult after = runHeadless(
        dir.path, {"@after"}, "wait 200\nkey SPACE\nwait 3\ncapture after.png\nkey ESC\n");
    EXPECT_EQ(after.exitCode, 0) << after.standardError;

    const PictureCapture alonePicture = readPngCapture(dir.path / "alone.png");
    const PictureCapture afterPicture = readPngCapture(dir.path / "after.png");
    EXPECT_EQ(alonePicture.pixel(0, 0), 0xFF0000u) << "index 0";
    EXPECT_EQ(alonePicture.pixel(100, 0), 0xFFFFFFu) << "index 1";
    EXPECT_EQ(alonePicture.pixel(200, 0), 0xFF0000u) << "index 9";
    EXPECT_EQ(alonePicture.pixel(300, 0), 0xFF0000u) << "index 5";
    EXPECT_TRUE(afterPicture.rgb == alonePicture.rgb) << "the two screens differ";
}

// A pass through the slide file that reaches no picture would leave a blank
// screen for ever: the show ends as a file argument that matches nothing.
TEST(SlideFile, APassThatReachesNoPictureEndsWithNoMatchingFiles) {
    const char* const contents[] = {"", "-d1\n\n \t \n,,,\n-z\n-\nNOFILE.GIF\n"};
    for (const char* content : contents) {
        SCOPED_TRACE(::testing::Message() << "slide file \"" << content << "\"");
        ScratchDir dir("slides_empty");
        dir.writeText("SHOW.SLD", content);
        const HeadlessResult result = runHeadless(dir.path, ShowArgs, "idle\ncapture end.json\n");
        EXPECT_EQ(result.exitCode, 1) << result.standardError;
        EXPECT_EQ(result.standardOutput, "No matching files\n");
        EXPECT_NE(result.standardError.find("@show: no line of the slide file"), std::string::npos)
            << result.standardError;
        const TextCapture end = readJsonCapture(dir.path / "end.json");
        EXPECT_EQ(end.mode, 2);
        EXPECT_EQ(end.rowBytes(0).rfind("No matching files", 0), 0U);
    }
}

TEST(SlideFile, EscapeIsAnsweredAfterALineThatMatchesNothing) {
    // The virtual clock moves only when the program polls: decoding the big
    // picture polls thousands of times and passes the one tick allowed, so
    // exit 0 proves the ESC was taken before the next line was worked on.
    ScratchDir dir("slides_escape");
    dir.write("BIG.GIF", noisyPicture(Red, 480));
    dir.writeText("SHOW.SLD", "NOFILE.GIF\nBIG.GIF\n");
    HeadlessResult result =
        runHeadless(dir.path, ShowArgs, "key ESC\n", {{"VISTREL_MAX_TICKS", "1"}});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    // Without the ESC the same show does pass the limit.
    result = runHeadless(dir.path, ShowArgs, "wait 2\n", {{"VISTREL_MAX_TICKS", "1"}});
    EXPECT_EQ(result.exitCode, 4) << result.standardError;
}

TEST(SlideFile, EndOptionsPresentTheLastPictureWaitItsTimeAndEnd) {
    ScratchDir dir("slides_quit");
    dir.write("A.GIF", solidPicture(Red));
    dir.write("B.GIF", solidPicture(Green));
    struct Row {
        const char* content;
        // colours shown 10 and 30 ticks in
        int atTick10;
        int atTick30;
    };
    const Row rows[] = {
        {"-q\nA.GIF\n", TextScreenShown, TextScreenShown},
        {"-d1\nA.GIF\n-q\nB.GIF\n", EgaRed, TextScreenShown},
        {"-d1\nA.GIF\n-x\nB.GIF\n", EgaRed, TextScreenShown},
        {"-d1\nA.GIF\n-e\nB.GIF\n", EgaRed, TextScreenShown},
        // the picture decoded last is presented and keeps its time
        {"-d1\nA.GIF\nB.GIF\n-q\nA.GIF\n", EgaRed, EgaGreen},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        dir.writeText("SHOW.SLD", row.content);
        const std::string script =
            "wait 10\ncapture t10.json\nwait 20\ncapture t30.json\nwait 30\ncapture t60.json\n";
        const HeadlessResult result = runHeadless(dir.path, ShowArgs, script);
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_EQ(shownColour(readJsonCapture(dir.path / "t10.json")), row.atTick10);
        EXPECT_EQ(shownColour(readJsonCapture(dir.path / "t30.json")), row.atTick30);
        const TextCapture end = readJsonCapture(dir.path / "t60.json");
        EXPECT_EQ(end.mode, 2);
        EXPECT_GE(rowHolding(end, "Vistrel"), 0) << "the exit notice";
    }
}

TEST(SlideFile, DirectoryLineShowsItsPicturesInDirectoryOrder) {
    ScratchDir dir("slides_directory");
    const Rgb colours[] = {Red, Green, Blue, Yellow};
    const int egaColours[] = {EgaRed, EgaGreen, EgaBlue, EgaYellow};
    const char* const names[] = {"W.GIF", "X.GIF", "Y.GIF", "Z.GIF"};
    for (int i = 0; i < 4; ++i) {
        dir.write(std::string("PICS/") + names[i], solidPicture(colours[i]));
    }
    dir.writeText("PICS/NOTES.TXT", "not a picture\n");
    dir.writeText("SHOW.SLD", "-d1\nPICS\n");

    // The order the emulated directory search gives, asked the same way.
    const fs::path here = fs::current_path();
    fs::current_path(dir.path);
    powerOnPc();
    std::vector<int> searchOrder;
    FindRecord record;
    for (int found = findFirst("PICS\\*.GIF", 0, &record); found == 0; found = findNext(&record)) {
        for (int i = 0; i < 4; ++i) {
            if (std::string(record.name) == names[i]) {
                searchOrder.push_back(egaColours[i]);
            }
        }
    }
    fs::current_path(here);
    ASSERT_EQ(searchOrder.size(), 4u);

    const ShowWatch watch = watchShow(dir.path, ShowArgs, "", 60, 5, "key ESC\nwait 5\n");
    EXPECT_EQ(watch.result.exitCode, 0) << watch.result.standardError;
    const std::vector<int> runs = colourRuns(watch.frames);
    const auto firstPicture = std::find_if(runs.begin(), runs.end(),
                                           [](int colour) { return colour != TextScreenShown; });
    const std::vector<int> pictures(firstPicture, runs.end());
    ASSERT_GE(pictures.size(), 8u) << "no message may interrupt the show";
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i], searchOrder[i % 4]) << "picture " << i;
    }
}

TEST(SlideFile, PictureWithNothingDrawnIsReportedWithoutItsName) {
    struct Row {
        const char* content;
        std::vector<ScreenCheck> checks;
    };
    const Row rows[] = {
        // In the middle: at the step that would present it, before C.
        {"-d1\nA.GIF\nBAD.GIF\nC.GIF\n",
         {{10, EgaRed}, {20, TextScreenShown, "Not a GIF File", "SPACE"}, {15, EgaBlue}}},
        // The first picture of the show: at the second step, before A.
        {"-d1\nBAD.GIF\nA.GIF\n",
         {{5, TextScreenShown, "Not a GIF File", "SPACE"},
          {20, EgaRed},
          {25, TextScreenShown, "Not a GIF File"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        ScratchDir dir("slides_errors");
        dir.write("A.GIF", solidPicture(Red));
        dir.write("C.GIF", solidPicture(Blue));
        dir.writeText("BAD.GIF", "GIX not a picture\n");
        dir.writeText("SHOW.SLD", row.content);
        expectScreens(dir.path, ShowArgs, "", row.checks, "key ESC\n");
    }
}

TEST(SlideFile, UnopenableSlideFileEndsWithItsPathAndCodeOne) {
    struct Row {
        const char* argument;
        const char* existing;  // a file made first, or ""
        const char* pathShown; // upper-cased part of the path in the message
    };
    const Row rows[] = {
        {"@missing", "", "MISSING.SLD"},
        {"@", "", "*.SLD"},
        {"@*.sld", "A.SLD", "*.SLD"},
        {"@lists", "LISTS/A.SLD", "LISTS\\*.SLD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        ScratchDir dir("slides_cannot_open");
        if (*row.existing != '\0') {
            dir.writeText(row.existing, "A.GIF\n");
        }
        const HeadlessResult result = runHeadless(dir.path, {row.argument}, "wait 10\n");
        EXPECT_EQ(result.exitCode, 1) << result.standardError;
        const std::string firstLine =
            result.standardOutput.substr(0, result.standardOutput.find('\n'));
        EXPECT_EQ(firstLine.rfind("Cannot open slide file ", 0), 0u) << firstLine;
        EXPECT_NE(upper(firstLine).find(row.pathShown), std::string::npos) << firstLine;
    }
}

} // namespace
