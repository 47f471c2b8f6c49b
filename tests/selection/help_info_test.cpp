// F1 help pages, the F2 delay prompt and the F9 header line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/system_services.h"
#include "screen_support.h"
#include "selection/commands.h"
#include "selection/delay_prompt.h"
#include "selection/help_pages.h"
#include "selection/list_screen.h"
#include "support/gif_fixtures.h"
#include "viewer/settings.h"

namespace {

const std::string TopFrame = "\xDA" + std::string(68, '\xC4') + "\xBF";
const std::string BottomFrame = "\xC0" + std::string(68, '\xC4') + "\xD9";
const std::string LastRow = " Press ESC to return to file screen...any other key for next screen ";

std::string framed(const std::string& text) {
    return "\xB3" + text + "\xB3";
}

// The first text row of each page tells which page is up.
const char* const PageOpenings[] = {
    "                         Vistrel V2.0                               ",
    " F2 enters the delay between files (in seconds).  A negative entry  ",
    " Command Line Options                                               ",
    " Vistrel  can  automatically display slide shows scripted  with  a  ",
};

TEST(HelpPages, EscReturnsFromAnyPageAndPageFourReturnsOnAnyKey) {
    struct Row {
        std::vector<uint16_t> keys;
        int lastPage;
        int keysLeft;
    };
    const Row rows[] = {
        {{KeyEscape, KeyDown}, 0, 1},
        {{'x', KeyEscape, KeyDown}, 1, 1},
        {{KeyF1, KeySpace, KeyEscape, KeyDown}, 2, 1},
        {{KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyDown}, 3, 1},
        {{KeyEnter, KeyEnter, KeyEnter, KeyEscape, KeyDown}, 3, 1},
    };
    for (const Row& row : rows) {
        startVisit(50);
        settings.decodeFlags = 0x80;
        for (uint16_t key : row.keys)
            scriptedKeys.push_back(key);
        showHelpPages();
        std::string context = "after " + std::to_string(row.keys.size()) + " keys, page " +
                              std::to_string(row.lastPage + 1);
        EXPECT_EQ(rowText(0).substr(0, 70), TopFrame) << context;
        EXPECT_EQ(rowText(1).substr(0, 70), framed(PageOpenings[row.lastPage])) << context;
        EXPECT_EQ(rowText(23).substr(0, 70), framed(LastRow)) << context;
        EXPECT_EQ(rowText(24).substr(0, 70), BottomFrame) << context;
        EXPECT_EQ(rowText(12).substr(70), std::string(10, ' ')) << context;
        EXPECT_EQ(cellAttribute(35, 12), 0x07) << context;
        EXPECT_EQ(settings.decodeFlags, 0xC0) << context;
        EXPECT_EQ(static_cast<int>(scriptedKeys.size()) + (15 - keyRoom()), row.keysLeft)
            << context;
    }
}

TEST(HelpPages, EveryRowIsFramedAndTheListComesBackAsItWas) {
    startVisit(100);
    detailedLayout();
    nextPage();
    cursorDown();
    cursorRight();
    const std::vector<uint8_t> list = screenCells();
    for (int page = 0; page < 4; ++page)
        scriptedKeys.push_back(KeyEnter);
    showHelpPages();
    for (int row = 1; row <= 23; ++row) {
        std::string text = rowText(row);
        EXPECT_EQ(text[0], '\xB3') << "row " << row;
        EXPECT_EQ(text[69], '\xB3') << "row " << row;
    }
    // page 4's blank rows 12 to 22
    for (int row = 12; row <= 22; ++row)
        EXPECT_EQ(rowText(row).substr(0, 70), framed(std::string(68, ' '))) << "row " << row;
    redrawListScreen();
    EXPECT_EQ(screenCells(), list);

    scriptedKeys.push_back(KeyEscape);
    pushKey(KeyF1);
    EXPECT_EQ(selectionStep(), Continue);
    EXPECT_EQ(screenCells(), list);
    EXPECT_EQ((std::vector<int>{layoutColumns, firstVisible, cursorIndex}),
              (std::vector<int>{2, 44, 67}));
}

TEST(DelayPrompt, LineIsReadAsASigned16BitNumber) {
    struct Row {
        std::string typed;
        int16_t expected;
    };
    const Row rows[] = {
        {"  -1", -1},
        {"12abc", 12},
        {"", 0},
        {"+7", 7},
        {"abc", 0},
        {"0", 0},
        {"-32768", -32768},
        {"65537", 1},
        {"40000", -25536},
        {"- 5", 0},
        {" 9x", 9},
        // 19 characters are taken; the 20th and later keys are refused
        {"1234567890123456789999", static_cast<int16_t>(1234567890123456789ULL & 0xFFFF)},
    };
    for (const Row& row : rows) {
        startVisit(50);
        detailedLayout();
        std::vector<uint8_t> list = screenCells();
        for (char c : row.typed)
            scriptedKeys.push_back(c == '\t' ? KeyTab : characterKeyCode(static_cast<uint8_t>(c)));
        scriptedKeys.push_back(KeyEnter);
        pushKey(static_cast<uint16_t>(KeyF1 + 0x100));
        selectionStep();
        EXPECT_EQ(settings.delaySeconds, row.expected) << "typed \"" << row.typed << "\"";
        EXPECT_EQ(rowText(23), std::string(80, ' ')) << "typed \"" << row.typed << "\"";
        EXPECT_EQ(screenCells(), list) << "typed \"" << row.typed << "\"";
        EXPECT_EQ(layoutColumns, 2);
    }
}

std::string promptRowWhileTyping;
uint16_t promptCursor;

void typeFourThenEnter() {
    promptRowWhileTyping = rowText(23);
    promptCursor = static_cast<uint16_t>(cursorColumnOnScreen() | cursorRowOnScreen() << 8);
    pushKey(characterKeyCode('4'));
    pushKey(KeyEnter);
}

TEST(DelayPrompt, PromptStandsOnRow23WhileTheLineIsTyped) {
    startVisit(5);
    putTextAt("leftover text on the prompt row", 0x4F, 30, 23);
    hostHooks.waitForKey = typeFourThenEnter;
    promptDelay();
    EXPECT_EQ(promptRowWhileTyping, "Display rate (-1 = manual):" + std::string(53, ' '));
    EXPECT_EQ(promptCursor, 27 | 23 << 8);
    EXPECT_EQ(settings.delaySeconds, 4);
    EXPECT_EQ(rowText(23), std::string(80, ' '));
    EXPECT_EQ(cellAttribute(0, 23), 0x07);
    EXPECT_EQ(cellAttribute(40, 23), 0x07);
    EXPECT_EQ(cursorRowOnScreen(), 25);
}

TEST(PictureInfo, HeaderLineForEachKindOfFile) {
    const std::string unreadable = std::string("Cannot read GIF header") + std::string(12, ' ');
    const char* Unreadable = unreadable.c_str();
    auto scratch = std::filesystem::temp_directory_path() /
                   ("vistrel-selection-info-" + std::to_string(getpid()));
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch);
    struct Row {
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    std::vector<uint8_t> withTail = gifHeader("GIF89a", 320, 200, 0xF7);
    withTail.insert(withTail.end(), {0, 0, 0x2C, 1, 2, 3});
    const Row rows[] = {
        {gifHeader("GIF87a", 640, 350, 0xB3), "GIF87a  640x350  16 of 4096 colors"},
        {withTail, "GIF89a  320x200 256 of 16m  colors"},
        // " 8 " fills the four name cells as " 8  ", so the line keeps its 34 cells
        {gifHeader("GIF87a", 8, 8, 0x00), "GIF87a    8x  8   2 of  8   colors"},
        {gifHeader("GIF87a", 1280, 1024, 0x91), "GIF87a 1280x$$$   4 of  64  colors"},
        {gifHeader("GIF87a", 65535, 999, 0xA2), "GIF87a $$$$x999   8 of 512  colors"},
        {gifHeader("PK\x03\x04zz", 0, 0, 0xC4), "PK\x03\x04zz    0x  0  32 of 32k  colors"},
        {gifHeader("G\0F87a", 1, 1, 0xD5), "G F87a    1x  1  64 of 256k colors"},
        // fewer than 11 bytes, an empty file and a file that is gone
        {gifHeader("GIF87a", 640, 480, 0xF7), Unreadable},
        {{}, Unreadable},
        {{}, Unreadable},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        startVisit(1);
        std::vector<uint8_t> bytes = rows[i].bytes;
        if (i == 7)
            bytes.pop_back();
        if (i != 9)
            writeFileBytes(scratch / "F000.GIF", bytes);
        else
            std::filesystem::remove(scratch / "F000.GIF");
        pushKey(static_cast<uint16_t>(KeyF1 + 8 * 0x100));
        selectionStep();
        EXPECT_EQ(cellsText(40, 24, 40), std::string(rows[i].expected) + "      ") << "row " << i;
        EXPECT_EQ(cellAttribute(40, 24), 0x07) << "row " << i;
        // the next move of the cursor takes the line away
        cursorDown();
        EXPECT_EQ(cellsText(40, 24, 40), std::string(40, ' ')) << "row " << i;
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);
}

} // namespace
