// The selection screen of the whole program under the headless host: every
// capture compared cell by cell with the list painted from the layout rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "list_reference.h"
#include "screen_support.h"
#include "support/gif_fixtures.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;

// A folder of listed files, a place for captures beside it, and a runner.
struct Folder {
    fs::path dir = makeScratchDirectory("list");
    fs::path captures = makeScratchDirectory("captures");
    std::vector<ListedFile> files;
    ~Folder() {
        fs::remove_all(dir);
        fs::remove_all(captures);
    }

    void add(const ListedFile& file, const std::vector<uint8_t>& content = {}) {
        std::vector<uint8_t> bytes = content;
        if (bytes.empty())
            bytes.assign(static_cast<size_t>(file.size), 0x55);
        ListedFile listed = file;
        listed.size = static_cast<int32_t>(bytes.size());
        writeFileBytes(dir / file.name, bytes);
        using namespace std::chrono;
        sys_days day = year{file.year} / month{static_cast<unsigned>(file.month)} /
                       std::chrono::day{static_cast<unsigned>(file.day)};
        fs::last_write_time(
            dir / file.name,
            file_clock::from_sys(sys_seconds{day} + hours{file.hours} + minutes{file.minutes}));
        files.push_back(listed);
    }

    // count files P0000.GIF ... with sizes and dates that differ from file to file
    void addNumbered(int count) {
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "P%04d.GIF", i);
            add({name, (i * 7919) % 4000 + 1, 1985 + i % 40, 1 + i % 12, 1 + i % 28, i % 24,
                 i % 60});
        }
    }

    std::vector<TextCapture> run(const std::string& script,
                                 const std::vector<std::string>& args = {}) {
        std::string expanded;
        int count = 0;
        size_t start = 0;
        while (start < script.size()) {
            size_t end = script.find('\n', start);
            std::string line =
                script.substr(start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? script.size() : end + 1;
            if (line == "capture")
                line = "capture " + (captures / ("c" + std::to_string(count++) + ".json")).string();
            expanded += line + "\n";
        }
        HeadlessResult result = runHeadless(dir, args, expanded, {{"TZ", "UTC"}});
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        std::vector<TextCapture> shots;
        for (int i = 0; i < count; ++i) {
            fs::path file = captures / ("c" + std::to_string(i) + ".json");
            if (!fs::exists(file)) {
                ADD_FAILURE() << "capture " << i << " was not written";
                shots.emplace_back();
                continue;
            }
            shots.push_back(readJsonCapture(file));
        }
        return shots;
    }

    std::vector<ListedFile> byName() const {
        std::vector<ListedFile> sorted = files;
        std::sort(sorted.begin(), sorted.end(),
                  [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
        return sorted;
    }
};

int compressedColumns(int count) {
    return std::min((std::min(count, 880) + 21) / 22, 8);
}

void expectList(const TextCapture& shot, const ExpectedList& list, const std::string& context) {
    EXPECT_EQ(shot.mode, 2) << context;
    std::string differences = screenDifferences(paintList(list), fromCapture(shot));
    EXPECT_TRUE(differences.empty()) << context << "\n" << differences;
    EXPECT_EQ(shot.cursorRow, 25) << context << ": the hardware cursor is hidden";
}

TEST(ListScreenProgram, BothLayoutsForEveryFileCountThatMatters) {
    for (int count : {1, 5, 22, 23, 45, 50, 155, 881}) {
        Folder folder;
        folder.addNumbered(count);
        std::vector<TextCapture> shots =
            folder.run("idle\ncapture\nkey F4\nidle\ncapture\nkey F3\nidle\ncapture\nkey ESC\n");
        ASSERT_EQ(shots.size(), 3U);
        std::vector<ListedFile> listed = folder.byName();
        if (count > 880) {
            // The search's last file is left out: find it on the first page, or
            // drop any name beyond the page, which the page does not show.
            size_t dropped = listed.size() - 1;
            for (size_t i = 0; i < 176; ++i)
                if (shots[0].rowBytes(static_cast<int>(i % 22) + 1).substr((i / 22) * 10 + 3, 5) !=
                    listed[i].name.substr(0, 5)) {
                    dropped = i;
                    break;
                }
            listed.erase(listed.begin() + static_cast<long>(dropped));
        }
        std::string context = std::to_string(count) + " files";
        expectList(shots[0], {listed, compressedColumns(count), 0, 0, ""},
                   context + ", compressed");
        expectList(shots[1], {listed, 2, 0, 0, ""}, context + ", detailed");
        expectList(shots[2], {listed, compressedColumns(count), 0, 0, ""},
                   context + ", compressed again");
    }
}

// Each row: keys from the start of a visit, then where the cursor and the
// page should be.
TEST(ListScreenProgram, CursorAndPageCommandsIncludingTheWraps) {
    struct Row {
        int files;
        std::string keys;
        int layout, first, cursor;
    };
    const Row rows[] = {
        {50, "UP", 3, 0, 49},
        {10, "F4 UP", 2, 0, 9},
        {5, "UP RIGHT", 1, 0, 4},
        {5, "DOWN RIGHT", 1, 0, 2},
        {200, "UP RIGHT", 8, 0, 175},
        {50, "LEFT", 3, 0, 0},
        {50, "UP DOWN", 3, 0, 0},
        {50, "UP UP DOWN DOWN", 3, 0, 0},
        {50, "DOWN LEFT", 3, 0, 44},
        {50, "RIGHT RIGHT RIGHT", 3, 0, 1},
        {50, "RIGHT RIGHT LEFT", 3, 0, 22},
        {50, "RIGHT RIGHT RIGHT RIGHT", 3, 0, 23},
        {50, "DOWN RIGHT RIGHT RIGHT", 3, 0, 2},
        {30, "DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN LEFT", 2, 0, 10},
        {50, "F4 PGDN", 2, 6, 6},
        {50, "F4 PGDN PGDN", 2, 6, 6},
        {50, "F4 PGDN PGUP", 2, 0, 0},
        {50, "F4 PGDN F3", 3, 6, 6},
        {50, "F4 PGDN UP", 2, 6, 49},
        {50, "F4 PGDN UP DOWN", 2, 6, 6},
        {50, "F4 END DOWN HOME", 2, 0, 0},
        {50, "F3 F3 DOWN", 3, 0, 1},
        {200, "END", 8, 24, 24},
        {200, "PGDN PGUP", 8, 0, 0},
        {200, "END PGUP PGDN", 8, 24, 24},
        {200, "F4 END", 2, 156, 156},
        {200, "F4 END F4", 2, 0, 0},
        {50, "a z DOWN 1", 3, 0, 1},
    };
    for (const Row& row : rows) {
        Folder folder;
        folder.addNumbered(row.files);
        std::vector<TextCapture> shots =
            folder.run("key " + row.keys + "\nidle\ncapture\nkey ESC\n");
        ASSERT_EQ(shots.size(), 1U);
        expectList(shots[0], {folder.byName(), row.layout, row.first, row.cursor, ""},
                   std::to_string(row.files) + " files, keys " + row.keys);
    }
}

std::vector<uint8_t> smallPicture(uint8_t colour) {
    GifDescription description;
    description.width = 16;
    description.height = 8;
    description.globalTable = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255};
    GifImageDescription image;
    image.width = 16;
    image.height = 8;
    image.pixels.assign(16 * 8, colour);
    description.images.push_back(image);
    return encodeGif(description);
}

// C, A and B are selected in that order; every sort lists them first.
TEST(ListScreenProgram, FourSortsWithSelectedFilesFirst) {
    Folder folder;
    folder.add({"A.GIF", 5000, 1995, 6, 1, 12, 0});
    folder.add({"B.GIF", 1000, 1991, 1, 1, 8, 0});
    folder.add({"C.GIF", 3000, 1993, 1, 1, 8, 0});
    folder.add({"DELTA.BMP", 9000, 2043, 5, 5, 9, 0});
    folder.add({"ECHO.PCX", 2000, 2043, 5, 5, 17, 30});
    folder.add({"FOX", 7000, 2045, 1, 1, 0, 0});
    folder.add({"GOLF.GIF", 100, 1980, 1, 2, 0, 0});
    folder.add({"HOTEL.AAA", 40000, 2000, 12, 31, 23, 59});
    std::vector<TextCapture> shots =
        folder.run("key DOWN DOWN SPACE\nidle\nkey UP UP SPACE DOWN SPACE\nidle\ncapture\n"
                   "key F5\nidle\ncapture\nkey F6\nidle\ncapture\nkey F7\nidle\ncapture\nkey "
                   "F8\nidle\ncapture\nkey ESC\n",
                   {"*.*"});
    ASSERT_EQ(shots.size(), 5U);
    std::vector<ListedFile> files = folder.byName();
    files[2].state = 3;
    files[0].state = 2;
    files[1].state = 2;
    std::vector<ListedFile> underTheBar = files;
    for (int i : {0, 1, 2})
        underTheBar[static_cast<size_t>(i)].wideRow = true;
    expectList(shots[0], {underTheBar, 1, 0, 1, ""}, "after selecting");
    auto sortedBy = [&](const std::vector<std::string>& names) {
        std::vector<ListedFile> listed;
        for (const std::string& name : names)
            for (const ListedFile& file : files)
                if (file.name == name)
                    listed.push_back(file);
        return listed;
    };
    const std::vector<std::string> selected = {"C.GIF", "A.GIF", "B.GIF"};
    struct Row {
        const char* order;
        std::vector<std::string> rest;
    };
    const Row rows[] = {
        {"size (F5)", {"GOLF.GIF", "ECHO.PCX", "FOX", "DELTA.BMP", "HOTEL.AAA"}},
        {"date (F6)", {"GOLF.GIF", "HOTEL.AAA", "DELTA.BMP", "ECHO.PCX", "FOX"}},
        {"name (F7)", {"DELTA.BMP", "ECHO.PCX", "FOX", "GOLF.GIF", "HOTEL.AAA"}},
        {"extension (F8)", {"FOX", "HOTEL.AAA", "DELTA.BMP", "GOLF.GIF", "ECHO.PCX"}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        std::vector<std::string> names = selected;
        names.insert(names.end(), rows[i].rest.begin(), rows[i].rest.end());
        expectList(shots[i + 1], {sortedBy(names), 1, 0, 0, ""},
                   std::string("sorted by ") + rows[i].order);
    }
}

// A long decode ahead: the first selection shows red while the cursor moves
// and a further file turns yellow, then green when the decode ends.
TEST(DecodeAheadProgram, RedWhileDecodingYellowForLaterSelectionsThenGreen) {
    Folder folder;
    folder.add({"AAA.GIF", 0, 1999, 9, 9, 9, 9}, longDecodePicture());
    folder.add({"BBB.GIF", 0, 1999, 9, 9, 9, 9}, smallPicture(1));
    folder.add({"CCC.GIF", 0, 1999, 9, 9, 9, 9}, smallPicture(2));
    std::vector<TextCapture> shots =
        folder.run("idle\nkey SPACE\nwait 2\ncapture\nkey DOWN\nwait 2\ncapture\nkey SPACE\nwait "
                   "2\ncapture\nidle\ncapture\nkey ESC\n");
    ASSERT_EQ(shots.size(), 4U);
    std::vector<ListedFile> files = folder.byName();
    files[0].state = 1;
    expectList(shots[0], {files, 1, 0, 0, ""}, "decoding");
    files[0].wideRow = true;
    expectList(shots[1], {files, 1, 0, 1, ""}, "decoding, cursor moved");
    files[1].state = 2;
    expectList(shots[2], {files, 1, 0, 1, ""}, "decoding, second file selected");
    files[0].state = 3;
    expectList(shots[3], {files, 1, 0, 1, ""}, "decode finished");
}

// The help pages and the delay prompt run in the middle of the decode, which
// waits for them, and the list comes back still red.
TEST(DecodeAheadProgram, HelpAndDelayPromptDuringTheDecode) {
    Folder folder;
    folder.add({"AAA.GIF", 0, 1999, 9, 9, 9, 9}, longDecodePicture());
    folder.add({"BBB.GIF", 0, 1999, 9, 9, 9, 9}, smallPicture(1));
    std::vector<TextCapture> shots =
        folder.run("idle\nkey SPACE\nwait 2\nkey F1\nwait 40\ncapture\nkey ESC\n"
                   "wait 1\ncapture\nkey F2\ntype 7\nwait 40\ncapture\nkey "
                   "ENTER\nwait 1\ncapture\nidle\ncapture\nkey ESC\n");
    ASSERT_EQ(shots.size(), 5U);
    EXPECT_EQ(shots[0].rowBytes(1).substr(1, 68),
              "                         Vistrel V2.0                               ");
    std::vector<ListedFile> files = folder.byName();
    files[0].state = 1;
    expectList(shots[1], {files, 1, 0, 0, ""}, "back from the help, still decoding");
    EXPECT_EQ(shots[2].rowBytes(23).substr(0, 28), "Display rate (-1 = manual):7");
    expectList(shots[3], {files, 1, 0, 0, ""}, "delay set, still decoding");
    files[0].state = 3;
    expectList(shots[4], {files, 1, 0, 0, ""}, "decode finished");
}

TEST(DecodeAheadProgram, EnterDuringTheDecodeStartsTheSequenceWhenItEnds) {
    Folder folder;
    folder.add({"AAA.GIF", 0, 1999, 9, 9, 9, 9}, longDecodePicture());
    folder.add({"BBB.GIF", 0, 1999, 9, 9, 9, 9}, smallPicture(1));
    std::vector<TextCapture> shots = folder.run(
        "idle\nkey SPACE\nwait 2\nkey ENTER\nwait 2\ncapture\nidle\ncapture\nkey ESC ESC ESC\n");
    ASSERT_EQ(shots.size(), 2U);
    std::vector<ListedFile> files = folder.byName();
    files[0].state = 1;
    expectList(shots[0], {files, 1, 0, 0, ""}, "ENTER during the decode changes nothing visible");
    EXPECT_NE(shots[1].mode, 2) << "the picture is shown once the decode has ended";
}

TEST(ViewProgram, EnterWithNothingSelectedViewsTheCursorFileAndComesBackSortedByName) {
    Folder folder;
    folder.add({"ONE.GIF", 0, 1990, 1, 1, 1, 1}, longDecodePicture());
    folder.add({"TWO.GIF", 0, 1990, 1, 1, 1, 1}, smallPicture(1));
    folder.add({"THREE.GIF", 0, 1990, 1, 1, 1, 1}, smallPicture(3));
    std::vector<TextCapture> shots =
        folder.run("key F5 F4 DOWN ENTER\nidle\ncapture\nkey SPACE\nidle\ncapture\nkey ESC\n");
    ASSERT_EQ(shots.size(), 2U);
    EXPECT_NE(shots[0].mode, 2) << "the picture under the cursor is on screen";
    expectList(shots[1], {folder.byName(), 1, 0, 0, ""}, "back on the list");
}

// SPACE pressed while a picture is viewed from the list marks a file that is
// still selected when the list comes back; a later first selection is decoded
// ahead and still shown first.
TEST(ViewProgram, FilesMarkedDuringAViewStaySelectedAndFollowTheNextFirstSelection) {
    Folder folder;
    // AAA is viewed, BBB marked during the view, CCC selected first afterwards:
    // BBB and CCC would both hold number 1, and by name BBB would come first.
    folder.add({"AAA.GIF", 0, 1990, 1, 1, 1, 1}, longDecodePicture());
    folder.add({"BBB.GIF", 0, 1990, 1, 1, 1, 1}, smallPicture(1));
    folder.add({"CCC.GIF", 0, 1990, 1, 1, 1, 1}, longDecodePicture());
    std::string first = (folder.captures / "first.png").string();
    std::vector<TextCapture> shots =
        folder.run("key ENTER\nwait 2\nkey DOWN SPACE\nidle\nkey x\nidle\ncapture\n"
                   "key DOWN DOWN SPACE\nidle\nkey ENTER\nidle\ncapture " +
                   first + "\nkey ESC ESC ESC\n");
    ASSERT_EQ(shots.size(), 1U);
    // sorted by name, the selected file first
    std::vector<ListedFile> files = {folder.byName()[1], folder.byName()[0], folder.byName()[2]};
    files[0].state = 2;
    expectList(shots[0], {files, 1, 0, 0, ""}, "back from the view");
    // The big picture fills the screen; the small one only its top-left corner.
    PictureCapture shown = readPngCapture(first);
    int lit = 0;
    for (int y = 100; y < shown.height; y += 7)
        for (int x = 100; x < shown.width; x += 7)
            lit += shown.pixel(x, y) != 0;
    EXPECT_GT(lit, 1000) << "the file decoded ahead is the first picture of the sequence";
}

const char* const PageOpenings[] = {
    "                         Vistrel V2.0                               ",
    " F2 enters the delay between files (in seconds).  A negative entry  ",
    " Command Line Options                                               ",
    " Vistrel  can  automatically display slide shows scripted  with  a  ",
};

TEST(HelpProgram, EachPageAndEscOnEach) {
    Folder folder;
    folder.addNumbered(60);
    std::vector<TextCapture> shots =
        folder.run("key F4 DOWN RIGHT\nidle\n"
                   "key F1\nidle\ncapture\nkey ESC\nidle\ncapture\n"
                   "key F1 x\nidle\ncapture\nkey ESC\nidle\ncapture\n"
                   "key F1 x x\nidle\ncapture\nkey ESC\nidle\ncapture\n"
                   "key F1 x x x\nidle\ncapture\nkey ESC\nidle\ncapture\n"
                   "key F1 x x x\nidle\ncapture\nkey x\nidle\ncapture\nkey ESC\n");
    ASSERT_EQ(shots.size(), 10U);
    const std::string top = "\xDA" + std::string(68, '\xC4') + "\xBF" + std::string(10, ' ');
    const std::string bottom = "\xC0" + std::string(68, '\xC4') + "\xD9" + std::string(10, ' ');
    for (int page = 0; page < 5; ++page) {
        const TextCapture& help = shots[static_cast<size_t>(page * 2)];
        int shown = std::min(page, 3);
        std::string context = "help page " + std::to_string(shown + 1);
        EXPECT_EQ(help.rowBytes(0), top) << context;
        EXPECT_EQ(help.rowBytes(1),
                  "\xB3" + std::string(PageOpenings[shown]) + "\xB3" + std::string(10, ' '))
            << context;
        EXPECT_EQ(help.rowBytes(23).substr(0, 70),
                  "\xB3 Press ESC to return to file screen...any other key for next screen \xB3")
            << context;
        EXPECT_EQ(help.rowBytes(24), bottom) << context;
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column)
                ASSERT_EQ(help.attributeAt(column, row), 0x07) << context << " row " << row;
        expectList(shots[static_cast<size_t>(page * 2 + 1)], {folder.byName(), 2, 0, 23, ""},
                   "after " + context);
    }
}

TEST(DelayPromptProgram, PromptEchoAndTheListUnchanged) {
    const std::string prompt = "Display rate (-1 = manual):";
    struct Row {
        std::string typed;
        std::string echoed;
    };
    const Row rows[] = {
        {"  -1", "  -1"},
        {"12abc", "12abc"},
        {"", ""},
        {"1234567890123456789012345", "1234567890123456789"},
    };
    for (const Row& row : rows) {
        Folder folder;
        folder.addNumbered(30);
        std::string typing = row.typed.empty() ? "" : "type " + row.typed + "\n";
        std::vector<TextCapture> shots =
            folder.run("key F4 DOWN\nidle\nkey F2\n" + typing +
                       "idle\ncapture\nkey ENTER\nidle\ncapture\nkey ESC\n");
        ASSERT_EQ(shots.size(), 2U);
        std::string context = "typed \"" + row.typed + "\"";
        std::string promptRow = prompt + row.echoed;
        promptRow.resize(80, ' ');
        EXPECT_EQ(shots[0].rowBytes(23), promptRow) << context;
        EXPECT_EQ(shots[0].attributeAt(0, 23), 0x0F) << context;
        EXPECT_EQ(shots[0].attributeAt(27, 23), 0x07) << context;
        EXPECT_EQ(shots[0].cursorColumn, 27 + static_cast<int>(row.echoed.size())) << context;
        EXPECT_EQ(shots[0].cursorRow, 23) << context;
        expectList(shots[1], {folder.byName(), 2, 0, 1, ""}, context + ", after ENTER");
    }
}

TEST(PictureInfoProgram, HeaderLinesOfTheExamples) {
    struct Row {
        const char* name;
        std::vector<uint8_t> content;
        std::string line;
    };
    const Row rows[] = {
        {"A.GIF", gifHeader("GIF87a", 640, 350, 0xB3, 50), "GIF87a  640x350  16 of 4096 colors"},
        {"B.GIF", gifHeader("GIF89a", 320, 200, 0xF7, 50), "GIF89a  320x200 256 of 16m  colors"},
        {"C.GIF", gifHeader("GIF87a", 100, 100, 0x80, 50), "GIF87a  100x100   2 of  8   colors"},
        {"D.GIF", gifHeader("GIF87a", 1024, 1024, 0x91, 50), "GIF87a 1024x$$$   4 of  64  colors"},
        {"E.GIF", std::vector<uint8_t>{'G', 'I', 'F', '8', '7'},
         "Cannot read GIF header            "},
    };
    Folder folder;
    std::string script = "idle\n";
    for (const Row& row : rows) {
        folder.add({row.name, 0, 1990, 1, 1, 1, 1}, row.content);
        script += "key F9\nidle\ncapture\nkey DOWN\nidle\ncapture\n";
    }
    std::vector<TextCapture> shots = folder.run(script + "key ESC\n");
    ASSERT_EQ(shots.size(), 2 * std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        expectList(shots[2 * i],
                   {folder.byName(), 1, 0, static_cast<int>(i), rows[i].line + std::string(6, ' ')},
                   std::string("F9 on ") + rows[i].name);
        expectList(shots[2 * i + 1],
                   {folder.byName(), 1, 0, static_cast<int>((i + 1) % std::size(rows)), ""},
                   std::string("moved on from ") + rows[i].name);
    }
}

} // namespace

namespace {

// The delay typed at F2 is the one the sequence waits: manual advance keeps
// the first picture up, 12 seconds (228 ticks) holds it for that long.
TEST(DelayPromptProgram, TypedDelayIsTheSequenceWait) {
    struct Row {
        std::string typed;
        // ticks after the first picture, and whether it is still up then
        std::vector<std::pair<int, bool>> checks;
    };
    const Row rows[] = {
        {"  -1", {{150, true}, {300, true}}},
        {"12abc", {{150, true}, {150, false}}},
    };
    for (const Row& row : rows) {
        Folder folder;
        folder.add({"AAA.GIF", 0, 1999, 9, 9, 9, 9}, smallPicture(1));
        folder.add({"BBB.GIF", 0, 1999, 9, 9, 9, 9}, smallPicture(3));
        std::string script = "key F2\ntype " + row.typed +
                             "\nkey ENTER\nidle\nkey SPACE\nidle\nkey DOWN SPACE\nidle\n"
                             "key ENTER\nidle\ncapture " +
                             (folder.captures / "first.png").string() + "\n";
        for (size_t i = 0; i < row.checks.size(); ++i)
            script += "wait " + std::to_string(row.checks[i].first) + "\ncapture " +
                      (folder.captures / ("later" + std::to_string(i) + ".png")).string() + "\n";
        folder.run(script + "key ESC ESC ESC\n");
        PictureCapture first = readPngCapture(folder.captures / "first.png");
        ASSERT_GT(first.rgb.size(), 0U) << "typed \"" << row.typed << "\"";
        for (size_t i = 0; i < row.checks.size(); ++i) {
            PictureCapture later =
                readPngCapture(folder.captures / ("later" + std::to_string(i) + ".png"));
            EXPECT_EQ(later.rgb == first.rgb, row.checks[i].second)
                << "typed \"" << row.typed << "\", check " << i;
        }
    }
}

} // namespace
