// The two-stage sort: selection numbers first, then each order's own key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "selection/catalogue.h"
#include "selection/sort.h"
#include "viewer/settings.h"

namespace {

struct Described {
    const char* name;
    int32_t size = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    // selection number, 255 not selected
    uint8_t order = 255;
};

constexpr uint16_t packDate(int year, int month, int day) {
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

constexpr uint16_t packTime(int hours, int minutes) {
    return static_cast<uint16_t>(hours << 11 | minutes << 5);
}

void fillEntry(FileEntry& entry, const Described& file) {
    entry = FileEntry{};
    std::strncpy(entry.name, file.name, sizeof entry.name - 1);
    const char* dot = std::strchr(file.name, '.');
    size_t base = dot ? static_cast<size_t>(dot - file.name) : std::strlen(file.name);
    std::memcpy(entry.baseName, file.name, base);
    if (dot)
        std::strncpy(entry.extension, dot, sizeof entry.extension - 1);
    entry.size = file.size;
    entry.date = file.date;
    entry.time = file.time;
    entry.order = file.order;
    entry.state = file.order == 255 ? Unselected : Selected;
}

void loadCatalogue(const std::vector<Described>& files) {
    for (size_t i = 0; i < files.size(); ++i)
        fillEntry(catalogueEntries[i], files[i]);
    catalogueCount = static_cast<int16_t>(files.size());
}

std::string listedNames() {
    std::string names;
    for (int i = 0; i < catalogueCount; ++i)
        names += std::string(i ? " " : "") + catalogueEntries[i].name;
    return names;
}

TEST(SortEntries, EachOrderPutsSelectedFilesFirstInSelectionOrder) {
    // C, A and B were selected in that order; the others are not selected.
    const std::vector<Described> files = {
        {"B.GIF", 500, packDate(1990, 1, 1), packTime(9, 0), 3},
        {"ZETA.PCX", 10, packDate(1985, 1, 1), packTime(9, 0)},
        {"A.GIF", 900, packDate(1991, 1, 1), packTime(9, 0), 2},
        {"NOEXT", 300, packDate(2043, 5, 1), packTime(9, 0)},
        {"MID.GIF", 200, packDate(2043, 5, 1), packTime(17, 30)},
        {"C.GIF", 100, packDate(1989, 1, 1), packTime(9, 0), 1},
        {"ALPHA.BMP", 700, packDate(2045, 1, 1), packTime(8, 0)},
        {"OTHER", 50, packDate(1986, 1, 1), packTime(9, 0)},
    };
    struct Row {
        SortOrder order;
        const char* expected;
    };
    const Row rows[] = {
        {BySize, "C.GIF A.GIF B.GIF ZETA.PCX OTHER MID.GIF NOEXT ALPHA.BMP"},
        {ByDateTime, "C.GIF A.GIF B.GIF ZETA.PCX OTHER NOEXT MID.GIF ALPHA.BMP"},
        {ByName, "C.GIF A.GIF B.GIF ALPHA.BMP MID.GIF NOEXT OTHER ZETA.PCX"},
        {ByExtension, "C.GIF A.GIF B.GIF NOEXT OTHER ALPHA.BMP MID.GIF ZETA.PCX"},
    };
    for (const Row& row : rows) {
        loadCatalogue(files);
        sortEntries(row.order);
        EXPECT_EQ(listedNames(), row.expected) << "order " << row.order;
    }
}

TEST(SortEntries, KeysCompareAsTheirTypesDo) {
    struct Row {
        SortOrder order;
        std::vector<Described> files;
        const char* expected;
    };
    const Row rows[] = {
        // a size above 2^31 would be negative; sizes stay below, so signed order
        {BySize, {{"BIG", 2147483647}, {"NONE", 0}, {"ONE", 1}}, "NONE ONE BIG"},
        // 17:30 after 09:00 on the same day; 2045 after 2043 (year bits above 0x7F00)
        {ByDateTime,
         {{"LATE", 0, packDate(2043, 3, 3), packTime(17, 30)},
          {"Y2045", 0, packDate(2045, 1, 1), packTime(0, 0)},
          {"EARLY", 0, packDate(2043, 3, 3), packTime(9, 0)}},
         "EARLY LATE Y2045"},
        // byte-wise: '_' (0x5F) after the letters, digits before them
        {ByName, {{"_X.GIF"}, {"B.GIF"}, {"1.GIF"}, {"A~1.GIF"}}, "1.GIF A~1.GIF B.GIF _X.GIF"},
        // no extension first, ordered by base name; then base name within an extension
        {ByExtension, {{"Z.GIF"}, {"B"}, {"A.GIF"}, {"A"}, {"M.BMP"}}, "A B M.BMP A.GIF Z.GIF"},
        // the selection number decides whatever the keys
        {BySize, {{"HUGE", 9999999, 0, 0, 1}, {"TINY", 1}}, "HUGE TINY"},
    };
    for (const Row& row : rows) {
        loadCatalogue(row.files);
        sortEntries(row.order);
        EXPECT_EQ(listedNames(), row.expected) << "order " << row.order;
    }
}

// The reference comparison, written apart from the sort: a key tuple.
std::tuple<int, int64_t, std::string, std::string> referenceKey(const FileEntry& e,
                                                                SortOrder order) {
    switch (order) {
    case BySize:
        return {e.order, e.size, "", ""};
    case ByDateTime:
        return {e.order, int64_t{e.date} << 16 | e.time, "", ""};
    case ByName:
        return {e.order, 0, e.name, ""};
    case ByExtension:
        return {e.order, 0, e.extension, e.baseName};
    }
    return {};
}

TEST(SortEntries, WholeCataloguesOfEveryShapeEndSortedAndKeepEveryEntry) {
    std::mt19937 random(1234);
    const char* extensions[] = {"", ".GIF", ".G", ".BMP"};
    for (int count : {0, 1, 2, 3, 22, 177, 880}) {
        for (int shape = 0; shape < 4; ++shape) {
            std::vector<std::string> names;
            for (int i = 0; i < count; ++i)
                names.push_back("F" + std::to_string(i) + extensions[random() % 4]);
            // shapes: ascending keys, descending keys, all equal, random
            std::vector<Described> files;
            for (int i = 0; i < count; ++i) {
                int key = shape == 0   ? i
                          : shape == 1 ? count - i
                          : shape == 2 ? 7
                                       : static_cast<int>(random() % 50);
                uint8_t order = random() % 5 == 0 ? static_cast<uint8_t>(1 + random() % 254) : 255;
                files.push_back({names[static_cast<size_t>(i)].c_str(), key,
                                 static_cast<uint16_t>(key * 37), static_cast<uint16_t>(key),
                                 order});
            }
            for (SortOrder order : {BySize, ByDateTime, ByName, ByExtension}) {
                loadCatalogue(files);
                sortEntries(order);
                std::vector<std::string> seen;
                for (int i = 0; i < count; ++i) {
                    seen.push_back(catalogueEntries[i].name);
                    if (i > 0) {
                        ASSERT_LE(referenceKey(catalogueEntries[i - 1], order),
                                  referenceKey(catalogueEntries[i], order))
                            << "count " << count << " shape " << shape << " order " << order
                            << " at " << i;
                    }
                }
                std::vector<std::string> expected = names;
                std::sort(expected.begin(), expected.end());
                std::sort(seen.begin(), seen.end());
                ASSERT_EQ(seen, expected) << "count " << count << " shape " << shape;
            }
        }
    }
}

} // namespace
