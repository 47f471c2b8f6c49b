// Selecting in order, the decode ahead of the first selection with the list
// live during it, and selection numbers past the one-byte range.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/emulated_pc.h"
#include "platform/system_services.h"
#include "screen_support.h"
#include "selection/commands.h"
#include "selection/list_screen.h"
#include "selection/selecting.h"
#include "shell/entry.h"
#include "support/gif_fixtures.h"
#include "viewer/settings.h"

namespace {

void selectAt(int index) {
    cursorIndex = static_cast<int16_t>(index);
    cursorColumn = static_cast<int16_t>(index / 22);
    cursorRow = static_cast<int16_t>(index % 22 + 1);
    toggleSelection();
}

std::vector<int> orders(int count) {
    std::vector<int> result;
    for (int i = 0; i < count; ++i)
        result.push_back(catalogueEntries[i].order);
    return result;
}

// A directory of its own for each test that opens files; the DOS drive sees
// the host's working directory.
struct ScratchDirectory {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path path;
    explicit ScratchDirectory(const std::string& tag) {
        path = std::filesystem::temp_directory_path() /
               ("vistrel-selection-" + tag + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
};

TEST(ToggleSelection, FirstSelectionCannotBeUndoneOthersToggle) {
    ScratchDirectory scratch("toggle");
    startVisit(30);
    // F000.GIF does not exist: the decode ahead reports it as no GIF file.
    selectAt(0);
    EXPECT_EQ(catalogueEntries[0].state, AheadReady);
    EXPECT_STREQ(lastDecodeResult, "+Not a GIF File");
    EXPECT_EQ(settings.decodeFlags, 0x80);
    EXPECT_EQ(cellAttribute(0, 1), 0x12);
    EXPECT_EQ(cellAttribute(0, 24), 0x02);
    selectAt(0);
    EXPECT_EQ(catalogueEntries[0].state, AheadReady);
    EXPECT_EQ(catalogueEntries[0].order, 1);

    selectAt(5);
    EXPECT_EQ(catalogueEntries[5].state, Selected);
    EXPECT_EQ(cellAttribute(0, 6), 0x1E);
    EXPECT_EQ(cellAttribute(39, 24), 0x0E);
    selectAt(5);
    EXPECT_EQ(catalogueEntries[5].state, Unselected);
    EXPECT_EQ(catalogueEntries[5].order, 255);
    EXPECT_EQ(cellAttribute(0, 6), 0x17);
}

TEST(ToggleSelection, UnselectingLeavesAGapAndSortKeepsSelectionOrder) {
    ScratchDirectory scratch("gap");
    startVisit(30);
    // ONE, TWO, THREE selected; TWO unselected; FOUR selected.
    const int one = 20, two = 3, three = 11, four = 7;
    for (int index : {one, two, three, two, four})
        selectAt(index);
    EXPECT_EQ(catalogueEntries[one].order, 1);
    EXPECT_EQ(catalogueEntries[two].order, 255);
    EXPECT_EQ(catalogueEntries[three].order, 3);
    EXPECT_EQ(catalogueEntries[four].order, 4);
    for (SortOrder order : {BySize, ByDateTime, ByName, ByExtension}) {
        sortCatalogue(order);
        EXPECT_EQ(std::string(catalogueEntries[0].name) + catalogueEntries[1].name +
                      catalogueEntries[2].name,
                  "F020.GIFF011.GIFF007.GIF")
            << "order " << order;
        EXPECT_EQ(cellAttribute(5, 1), 0x12);
        EXPECT_EQ(cellAttribute(5, 2), 0x0E);
        EXPECT_EQ(cellAttribute(5, 4), 0x07);
    }
}

// Re-selections use numbers up; past 254 the selected entries are numbered
// again in their order, so a later selection still comes after every earlier one.
TEST(ToggleSelection, NumbersPast254AreCompactedInSelectionOrder) {
    ScratchDirectory scratch("renumber");
    startVisit(880);
    selectAt(879);
    std::vector<int> sequence = {879};
    for (int index : {500, 3, 250}) {
        selectAt(index);
        sequence.push_back(index);
    }
    // 252 more numbers used: without renumbering the next would wrap to 1.
    for (int toggle = 0; toggle < 504; ++toggle)
        selectAt(100);
    for (int index : {700, 1, 42}) {
        selectAt(index);
        sequence.push_back(index);
    }
    EXPECT_EQ(catalogueEntries[879].order, 1);
    for (size_t k = 1; k < sequence.size(); ++k) {
        EXPECT_LT(catalogueEntries[sequence[k - 1]].order, catalogueEntries[sequence[k]].order)
            << "selection " << k << ", entry " << sequence[k];
        EXPECT_LE(catalogueEntries[sequence[k]].order, 254);
    }
    EXPECT_EQ(catalogueEntries[100].order, 255);
    sortEntries(ByName);
    std::vector<std::string> shown;
    for (size_t k = 0; k < sequence.size(); ++k)
        shown.push_back(catalogueEntries[k].name);
    EXPECT_EQ(shown, (std::vector<std::string>{"F879.GIF", "F500.GIF", "F003.GIF", "F250.GIF",
                                               "F700.GIF", "F001.GIF", "F042.GIF"}));
}

// SPACE pressed while a picture is viewed from the list marks files that are
// still selected in the next visit; the file decoded ahead must still come first.
TEST(ToggleSelection, FirstSelectionComesBeforeFilesLeftSelectedByAView) {
    ScratchDirectory scratch("stale");
    startVisit(10);
    for (int index : {2, 8}) {
        catalogueEntries[index].state = Selected;
        catalogueEntries[index].order = static_cast<uint8_t>(index == 2 ? 1 : 2);
    }
    selectAt(5);
    selectAt(0);
    EXPECT_EQ(orders(10), (std::vector<int>{4, 255, 2, 255, 255, 1, 255, 255, 3, 255}));
    sortEntries(ByName);
    EXPECT_EQ(catalogueEntries[0].state, AheadReady);
    EXPECT_STREQ(catalogueEntries[0].name, "F005.GIF");
}

TEST(ToggleSelection, A255thSimultaneousSelectionIsRefused) {
    ScratchDirectory scratch("full");
    startVisit(300);
    for (int index = 0; index < 254; ++index)
        selectAt(index);
    selectAt(254);
    EXPECT_EQ(catalogueEntries[254].state, Unselected);
    EXPECT_EQ(catalogueEntries[254].order, 255);
    // A number freed by unselecting is taken by the next selection, at the end.
    selectAt(10);
    selectAt(254);
    EXPECT_EQ(catalogueEntries[254].order, 254);
    EXPECT_EQ(catalogueEntries[11].order, 11);
    EXPECT_EQ(catalogueEntries[253].order, 253);
}

TEST(MarkAheadReady, FindsItsEntryWhereverASortMovedIt) {
    startVisit(100);
    FileEntry& entry = catalogueEntries[60];
    entry.state = AheadDecoding;
    entry.order = 1;
    selectionStarted = 1;
    // cursor on entry 0 of the sorted list: the red entry moved there
    sortCatalogue(BySize);
    EXPECT_EQ(cellAttribute(0, 1), 0x14);
    markAheadReady();
    EXPECT_EQ(catalogueEntries[0].state, AheadReady);
    EXPECT_EQ(cellAttribute(0, 1), 0x12);
    EXPECT_EQ(cellAttribute(15, 1), 0x12);
    EXPECT_EQ(cellAttribute(16, 1), 0x07);
    EXPECT_EQ(cellAttribute(0, 24), 0x02);

    // Off the page, even just above it, it turns green without a cell being written.
    detailedLayout();
    lastPage();
    ASSERT_EQ(firstVisible, 56);
    catalogueEntries[55].state = AheadDecoding;
    std::vector<uint8_t> before = screenCells();
    markAheadReady();
    EXPECT_EQ(catalogueEntries[55].state, AheadReady);
    EXPECT_EQ(screenCells(), before);
    // With none decoding it does nothing.
    markAheadReady();
    EXPECT_EQ(screenCells(), before);
}

// The decoder polls the step at every refill: keys typed during a long decode
// ahead move the cursor and select further files, and ENTER then starts the
// sequence as soon as the decode ends.
TEST(DecodeAhead, ListStaysLiveWhileTheFirstSelectionDecodes) {
    ScratchDirectory scratch("ahead");
    writeFileBytes(scratch.path / "F000.GIF", longDecodePicture());

    startVisit(30);
    ASSERT_EQ(reserveBuffers(16), 0);
    for (uint16_t key : {KeySpace, KeyDown, KeySpace, KeyDown, KeySpace, KeyEnter})
        ASSERT_TRUE(pushKey(key));
    EXPECT_EQ(selectionStep(), ShowSelection);
    EXPECT_EQ(keyRoom(), 15) << "every key was handled during the decode";
    EXPECT_EQ(lastDecodeResult, nullptr);
    EXPECT_EQ(catalogueEntries[0].state, AheadReady);
    EXPECT_EQ((std::vector<int>{catalogueEntries[1].state, catalogueEntries[2].state}),
              (std::vector<int>{Selected, Selected}));
    EXPECT_EQ(orders(3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(showRequested, 1);
    EXPECT_EQ(cursorIndex, 2);
    EXPECT_EQ(cellAttribute(0, 1), 0x02);
    EXPECT_EQ(cellAttribute(0, 2), 0x0E);
    EXPECT_EQ(cellAttribute(0, 3), 0x1E);
}

} // namespace

namespace {

// A file that vanished after the list was built: reported like a file that
// is not a GIF file, and the visit ends as after any view.
TEST(ViewFiles, AFileThatIsGoneIsReportedAsNoGifFile) {
    ScratchDirectory scratch("gone");
    startVisit(3);
    cursorDown();
    scriptedKeys.push_back(KeySpace);
    EXPECT_EQ(viewFiles(), PictureShown);
    EXPECT_EQ(rowText(0).substr(0, 25), "F001.GIF:  Not a GIF File");
    EXPECT_EQ(selectionStarted, 0);
    EXPECT_STREQ(lastDecodeResult, "+Not a GIF File");
    EXPECT_TRUE(scriptedKeys.empty() && keyRoom() == 15) << "the message waited for the key";
}

} // namespace
