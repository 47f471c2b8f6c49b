// Sequences of selected pictures, run whole under the headless host: when
// each picture is presented, in which order, and what ESC and bad files do.
#include <gtest/gtest.h>

#include <string>

#include "show_run.h"

namespace {

constexpr Rgb Red{255, 0, 0};
constexpr Rgb Green{0, 255, 0};
constexpr Rgb Blue{0, 0, 255};
constexpr Rgb Yellow{255, 255, 0};
constexpr Rgb White{255, 255, 255};

// The first file of the list is selected (and decoded ahead), then the next
// two, and ENTER starts the sequence.
const char* const SelectFirstThree = R"(idle
key SPACE
idle
key DOWN
key SPACE
key DOWN
key SPACE
key ENTER
)";

TEST(PictureSequence, PresentsAfterTheDelayOrWhenTheDecodeEnds) {
    ScratchDir dir("sequence_ticks");
    dir.write("A.GIF", solidPicture(Red));
    dir.write("B.GIF", solidPicture(Green));
    // Decoding C takes longer than a delay of 1 but less than one of 5.
    dir.write("C.GIF", noisyPicture(Blue, 300));

    struct Row {
        const char* label;
        const char* delayKeys;
        int64_t gapAB[2];
        int64_t gapBC[2];
    };
    const Row rows[] = {
        {"delay 5", "", {94, 97}, {94, 96}},
        {"delay 1", "key F2\ntype 1\nkey ENTER\n", {18, 21}, {25, 93}},
        {"delay 0", "key F2\ntype 0\nkey ENTER\n", {0, 2}, {25, 93}},
    };
    int64_t decodeEnd[2] = {};
    int decodeRow = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string prologue = std::string("idle\n") + row.delayKeys + SelectFirstThree;
        const ShowWatch watch =
            watchShow(dir.path, {}, prologue, 260, 1, "key ESC\nidle\nkey ESC\n");
        EXPECT_EQ(watch.result.exitCode, 0) << watch.result.standardError;
        // ENTER came a tick before the first frame; A, decoded ahead, is
        // presented at once (with no delay, for less than a tick).
        ASSERT_FALSE(watch.frames.empty());
        const int64_t a = int64_t{watch.frames.front().tick} - 1;
        const int64_t b = firstTickShowing(watch.frames, EgaGreen);
        const int64_t c = firstTickShowing(watch.frames, EgaBlue);
        if (row.gapAB[0] > 0) {
            EXPECT_EQ(shownColour(watch.frames.front()), EgaRed);
        }
        ASSERT_GE(b, 0);
        ASSERT_GE(c, 0);
        EXPECT_GE(b - a, row.gapAB[0]);
        EXPECT_LE(b - a, row.gapAB[1]);
        EXPECT_GE(c - b, row.gapBC[0]);
        EXPECT_LE(c - b, row.gapBC[1]);
        if (row.gapBC[0] == 25) {
            decodeEnd[decodeRow++] = c - b;
        }
    }
    // Both times the decode outlasted the delay: C came the moment it was ready.
    EXPECT_NEAR(static_cast<double>(decodeEnd[0]), static_cast<double>(decodeEnd[1]), 2.0);
}

TEST(PictureSequence, ManualModeWaitsForAKeyAfterEveryPicture) {
    ScratchDir dir("sequence_manual");
    dir.write("A.GIF", solidPicture(Red));
    dir.write("B.GIF", solidPicture(Green));
    const std::string script = R"(idle
key F2
type -1
key ENTER
key SPACE
idle
key DOWN
key SPACE
key ENTER
wait 300
capture first.json
key SPACE
wait 3
capture second.json
wait 300
capture stays.json
key SPACE
wait 3
capture list.json
key ESC
)";
    const HeadlessResult result = runHeadless(dir.path, {}, script);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(shownColour(readJsonCapture(dir.path / "first.json")), EgaRed);
    EXPECT_EQ(shownColour(readJsonCapture(dir.path / "second.json")), EgaGreen);
    EXPECT_EQ(shownColour(readJsonCapture(dir.path / "stays.json")), EgaGreen);
    const TextCapture list = readJsonCapture(dir.path / "list.json");
    EXPECT_EQ(shownColour(list), TextScreenShown);
    EXPECT_GE(rowHolding(list, "A.GIF"), 0) << "the selection screen comes back";
}

TEST(PictureSequence, ShiftKeysScrollThePictureOnScreenWhileItWaits) {
    ScratchDir dir("sequence_scroll");
    // 480 lines: taller than the 350 the screen shows.
    GifDescription tall;
    tall.width = 400;
    tall.height = 480;
    tall.globalTable = {255, 0, 0, 0, 0, 0};
    GifImageDescription image;
    image.width = tall.width;
    image.height = tall.height;
    image.pixels.assign(size_t{tall.width} * tall.height, 0);
    tall.images.push_back(image);
    dir.write("A.GIF", encodeGif(tall));
    dir.write("B.GIF", solidPicture(Green));
    struct Row {
        const char* label;
        const char* delayKeys;
        const char* nextPictureKeys; // what brings B after the scroll
    };
    const Row rows[] = {
        {"timed", "", "wait 90\n"},
        {"manual", "key F2\ntype -1\nkey ENTER\n", "key SPACE\nwait 5\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string script = std::string("idle\n") + row.delayKeys +
                                   "key SPACE\nidle\nkey DOWN\nkey SPACE\nkey ENTER\n"
                                   "hold lshift 10\ncapture scrolled.json\n" +
                                   row.nextPictureKeys +
                                   "capture next.json\nkey ESC\nidle\nkey ESC\n";
        const HeadlessResult result = runHeadless(dir.path, {}, script);
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        const TextCapture scrolled = readJsonCapture(dir.path / "scrolled.json");
        EXPECT_EQ(shownColour(scrolled), EgaRed);
        // Two lines a tick.
        EXPECT_GE(scrolled.startAddress, 8 * 2 * 80);
        EXPECT_LE(scrolled.startAddress, 11 * 2 * 80);
        const TextCapture next = readJsonCapture(dir.path / "next.json");
        EXPECT_EQ(shownColour(next), EgaGreen);
        EXPECT_EQ(next.startAddress, 0) << "each picture starts at its top";
    }
}

TEST(PictureSequence, ShowsInSelectionOrderSkippingUnselectedNumbers) {
    ScratchDir dir("sequence_order");
    // By name: FOUR, ONE, THREE, TWO.
    dir.write("ONE.GIF", solidPicture(Red));
    dir.write("TWO.GIF", solidPicture(Green));
    dir.write("THREE.GIF", solidPicture(Blue));
    dir.write("FOUR.GIF", solidPicture(Yellow));
    // ONE 1, TWO 2, THREE 3, TWO unselected, FOUR 4.
    const std::string prologue = R"(idle
key DOWN
key SPACE
idle
key DOWN
key DOWN
key SPACE
key UP
key SPACE
key DOWN
key SPACE
key HOME
key SPACE
key ENTER
)";
    const ShowWatch watch = watchShow(dir.path, {}, prologue, 70, 5, "key ESC\nidle\nkey ESC\n");
    EXPECT_EQ(watch.result.exitCode, 0) << watch.result.standardError;
    std::vector<int> pictures;
    for (int colour : colourRuns(watch.frames)) {
        if (colour != TextScreenShown) {
            pictures.push_back(colour);
        }
    }
    EXPECT_EQ(pictures, (std::vector<int>{EgaRed, EgaBlue, EgaYellow}));
}

TEST(PictureSequence, EscapeInAWaitUnselectsThePicturesNotShown) {
    ScratchDir dir("sequence_escape");
    dir.write("A.GIF", solidPicture(Red));
    dir.write("B.GIF", solidPicture(Green));
    dir.write("C.GIF", solidPicture(Blue));
    dir.write("D.GIF", solidPicture(White));
    // D, C and B selected in that order; ESC while D is on screen.
    const std::string script = R"(idle
key DOWN
key DOWN
key DOWN
key SPACE
idle
key UP
key SPACE
key UP
key SPACE
key ENTER
wait 40
capture during.json
key ESC
wait 3
capture list.json
wait 100
capture later.json
key ESC
)";
    const HeadlessResult result = runHeadless(dir.path, {}, script);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(shownColour(readJsonCapture(dir.path / "during.json")), EgaWhite);
    const TextCapture list = readJsonCapture(dir.path / "list.json");
    ASSERT_EQ(shownColour(list), TextScreenShown);
    // Had C and B stayed selected, the list would put them first.
    const int rowA = rowHolding(list, "A.GIF");
    const int rowB = rowHolding(list, "B.GIF");
    const int rowC = rowHolding(list, "C.GIF");
    const int rowD = rowHolding(list, "D.GIF");
    EXPECT_GE(rowA, 0);
    EXPECT_LT(rowA, rowB);
    EXPECT_LT(rowB, rowC);
    EXPECT_LT(rowC, rowD);
    EXPECT_EQ(shownColour(readJsonCapture(dir.path / "later.json")), TextScreenShown)
        << "ESC in a wait must not show the rest";
}

TEST(PictureSequence, PlusErrorIsShownWithItsPathAndTheShowGoesOn) {
    struct Row {
        const char* badName;
        std::vector<ScreenCheck> checks; // from ENTER on
    };
    const Row rows[] = {
        // In the middle: after its wait, in place of its presentation; C is
        // then decoded behind the message, which stays until C's time is up.
        {"B.GIF",
         {{50, EgaRed},
          {100, TextScreenShown, "B.GIF:  Not a GIF File", "SPACE"},
          {5, TextScreenShown, "B.GIF:  Not a GIF File"},
          {120, EgaBlue}}},
        // The picture decoded ahead: at once, before any wait.
        {"A.GIF",
         {{5, TextScreenShown, "A.GIF:  Not a GIF File", "SPACE"},
          {50, TextScreenShown, "A.GIF:  Not a GIF File"},
          {60, EgaGreen},
          {95, EgaBlue}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.badName);
        ScratchDir dir("sequence_error");
        dir.write("A.GIF", solidPicture(Red));
        dir.write("B.GIF", solidPicture(Green));
        dir.write("C.GIF", solidPicture(Blue));
        dir.writeText(row.badName, "this is no picture\n");
        expectScreens(dir.path, {}, SelectFirstThree, row.checks, "key ESC\nidle\nkey ESC\n");
    }
}

} // namespace
