// The list screen: entry texts in every column width, the two layouts for the
// file counts where they change, the title row and the cursor bar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/system_services.h"
#include "screen_support.h"
#include "selection/commands.h"
#include "selection/list_screen.h"
#include "viewer/settings.h"

namespace {

FileEntry describedEntry(const char* baseName, const char* extension, int32_t size, uint16_t date,
                         uint16_t time, EntryState state = Unselected) {
    FileEntry entry;
    std::strcpy(entry.baseName, baseName);
    std::strcpy(entry.extension, extension);
    std::strcpy(entry.name, (std::string(baseName) + extension).c_str());
    entry.size = size;
    entry.date = date;
    entry.time = time;
    entry.state = state;
    return entry;
}

constexpr uint16_t March5th1988 = (8 << 9) | (3 << 5) | 5;
constexpr uint16_t At1407 = (14 << 11) | (7 << 5);

TEST(FormatEntry, TextsOfEveryWidth) {
    startVisit(1);
    const FileEntry picture = describedEntry("PICTURE", ".GIF", 123456, March5th1988, At1407);
    const FileEntry bare = describedEntry("README", "", 0, March5th1988, At1407);
    const FileEntry full = describedEntry("ABCDEFGH", ".JPG", 5000000, March5th1988, At1407);
    struct Row {
        const FileEntry& entry;
        int width;
        const char* expected;
    };
    const Row rows[] = {
        {picture, 40, " PICTURE.GIF 120k  3/05/88  14:07       "},
        {picture, 26, " PICTURE 120k  3/05/88    "},
        {picture, 20, " PICTURE 120k       "},
        {picture, 16, " PICTURE 120k   "},
        {picture, 13, " PICTURE     "},
        {picture, 11, " PICTURE   "},
        {picture, 10, " PICTURE  "},
        {bare, 40, "  README       0k  3/05/88  14:07       "},
        {full, 40, "ABCDEFGH.JPG   5m  3/05/88  14:07       "},
        {full, 10, "ABCDEFGH  "},
    };
    for (const Row& row : rows) {
        // Marks around the text show that no cell beyond the width is written.
        putTextAt(std::string(80, '#').c_str(), 0x70, 0, 5);
        formatEntry(row.entry, row.width, 2, 5);
        EXPECT_EQ(cellsText(0, 5, row.width + 4), "##" + std::string(row.expected) + "##")
            << row.entry.name << " at width " << row.width;
        EXPECT_EQ(cellAttribute(2, 5), 0x07);
    }
    for (auto [state, colour] :
         {std::pair{AheadDecoding, 0x04}, {Selected, 0x0E}, {AheadReady, 0x02}}) {
        formatEntry(describedEntry("X", ".GIF", 0, 0, 0, state), 10, 0, 6);
        EXPECT_EQ(cellAttribute(9, 6), colour) << "state " << state;
    }
}

// Where each slot of the first page begins and how wide its text is.
TEST(DrawListScreen, BothLayoutsForTheFileCountsWhereTheyChange) {
    struct Row {
        int files;
        bool detailed;
        int slotWidth, slotsDrawn;
        const char* header;
    };
    const Row rows[] = {
        {1, false, 40, 1, "  1 Files."},  {1, true, 40, 1, "  1 Files."},
        {5, false, 40, 1, "  5 Files."},  {22, false, 40, 1, " 22 Files."},
        {23, false, 40, 2, " 23 Files."}, {23, true, 40, 2, " 23 Files."},
        {45, false, 26, 3, " 45 Files."}, {45, true, 40, 2, " 45 Files."},
        {50, false, 26, 3, " 50 Files."}, {155, false, 10, 8, "155 Files."},
        {155, true, 40, 2, "155 Files."}, {880, false, 10, 8, "880 Files."},
        {880, true, 40, 2, "880 Files."},
    };
    const std::string title =
        "                  Vistrel  V2.0             F1 -- HELP    ESC -- EXIT";
    for (const Row& row : rows) {
        startVisit(row.files);
        if (row.detailed)
            detailedLayout();
        std::string context =
            std::to_string(row.files) + (row.detailed ? " files detailed" : " files compressed");
        EXPECT_EQ(rowText(0).substr(0, 79), row.header + title) << context;
        for (int column = 0; column < 79; ++column)
            ASSERT_EQ(cellAttribute(column, 0), 0x0F) << context;
        int pageEntries = 22 * layoutColumns;
        for (int slot = 0; slot < layoutColumns; ++slot)
            for (int row22 = 1; row22 <= 22; ++row22) {
                int index = slot * 22 + row22 - 1;
                int column = slot * row.slotWidth;
                std::string cells =
                    slot < row.slotsDrawn ? cellsText(column, row22, row.slotWidth) : "";
                if (index < row.files && index < pageEntries) {
                    ASSERT_EQ(cells.substr(0, 8),
                              std::string("    ") + catalogueEntries[index].baseName)
                        << context << ", entry " << index;
                } else if (slot < row.slotsDrawn) {
                    ASSERT_EQ(cells, std::string(static_cast<size_t>(row.slotWidth), ' '))
                        << context << ", slot " << slot << " row " << row22;
                    ASSERT_EQ(cellAttribute(column, row22), 0x07) << context;
                }
            }
        int drawnEnd = row.slotsDrawn * row.slotWidth;
        for (int row22 = 1; row22 <= 23; ++row22)
            ASSERT_EQ(cellsText(drawnEnd, row22, 80 - drawnEnd),
                      std::string(static_cast<size_t>(80 - drawnEnd), ' '))
                << context << ", row " << row22;
        // the bar spans its slot: 80 cells with one column
        int barWidth = 80 / layoutColumns;
        EXPECT_EQ(cellAttribute(barWidth - 1, 1), 0x17) << context;
        if (barWidth < 80) {
            EXPECT_EQ(cellAttribute(barWidth, 1), 0x07) << context;
        }
        EXPECT_EQ(rowText(24).substr(0, 40), "    F000.GIF   0k  3/01/88  00:00       ") << context;
        EXPECT_EQ(rowText(24).substr(40), std::string(40, ' ')) << context;
    }
}

TEST(DrawListScreen, LastPageColumnsShortOfEntriesAreBlank) {
    startVisit(30);
    // 30 files, two columns: the second holds 8 entries and 14 blank rows.
    EXPECT_EQ(cellsText(40, 8, 12), "    F029.GIF");
    EXPECT_EQ(cellsText(40, 9, 40), std::string(40, ' '));
    EXPECT_EQ(cellAttribute(40, 22), 0x07);
    EXPECT_EQ(cursorRow, 1);
}

} // namespace
