// Building the catalogue from the directory search, and entry paths.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/power_on.h"
#include "selection/catalogue.h"
#include "viewer/settings.h"

namespace {

struct ScratchDirectory {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path path;
    explicit ScratchDirectory(const std::string& tag) {
        path = std::filesystem::temp_directory_path() /
               ("vistrel-catalogue-" + tag + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
        powerOnPc();
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
    void write(const std::string& name, size_t bytes) const {
        std::ofstream(path / name, std::ios::binary) << std::string(bytes, 'x');
    }
};

TEST(BuildCatalogue, KeepsTheFirst880MatchesOfTheSearch) {
    ScratchDirectory scratch("many");
    for (int i = 0; i < 881; ++i)
        scratch.write("p" + std::to_string(i) + ".gif", static_cast<size_t>(i));
    int16_t count = buildCatalogue("*.GIF");
    ASSERT_EQ(count, 880);
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        const FileEntry& entry = catalogueEntries[i];
        names.insert(entry.name);
        EXPECT_EQ(std::string(entry.baseName) + entry.extension, entry.name);
        EXPECT_EQ(std::to_string(entry.size), std::string(entry.baseName).substr(1)) << entry.name;
        EXPECT_EQ(entry.state, Unselected);
        EXPECT_EQ(entry.order, 255);
    }
    EXPECT_EQ(names.size(), 880U);
}

TEST(BuildCatalogue, NamesSplitAndOnlyOrdinaryFiles) {
    ScratchDirectory scratch("names");
    scratch.write("noext", 5);
    scratch.write("eight888.gif", 2048);
    scratch.write("a.b", 1);
    scratch.write("a long holiday name.gif", 3);
    scratch.write(".hidden.gif", 3);
    std::filesystem::create_directory(scratch.path / "sub.gif");
    std::filesystem::last_write_time(scratch.path / "eight888.gif",
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(24 * 400));
    int16_t count = buildCatalogue("*.*");
    std::set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        const FileEntry& entry = catalogueEntries[i];
        seen.insert(std::string(entry.name) + "|" + entry.baseName + "|" + entry.extension);
        if (std::strcmp(entry.name, "EIGHT888.GIF") == 0) {
            EXPECT_EQ(entry.size, 2048);
            EXPECT_NE(entry.date, 0);
        }
    }
    EXPECT_TRUE(seen.count("NOEXT|NOEXT|")) << "a name without extension";
    EXPECT_TRUE(seen.count("EIGHT888.GIF|EIGHT888|.GIF"));
    EXPECT_TRUE(seen.count("A.B|A|.B"));
    EXPECT_EQ(count, 4) << "the directory and the hidden file are left out";
    bool alias = false;
    for (const std::string& name : seen)
        alias = alias || name.find('~') != std::string::npos;
    EXPECT_TRUE(alias) << "the long name is listed by its short alias";
}

TEST(EntryPath, PrefixAndName) {
    std::strcpy(catalogueEntries[3].name, "PICTURE.GIF");
    std::strcpy(directoryPrefix, "C:\\GIF\\");
    EXPECT_STREQ(entryPath(3), "C:\\GIF\\PICTURE.GIF");
    directoryPrefix[0] = '\0';
    EXPECT_STREQ(entryPath(3), "PICTURE.GIF");
    std::string longest(79, 'D');
    std::strcpy(directoryPrefix, longest.c_str());
    std::strcpy(catalogueEntries[3].name, "ABCDEFGH.IJK");
    EXPECT_EQ(std::string(entryPath(3)), longest + "ABCDEFGH.IJK");
    directoryPrefix[0] = '\0';
}

} // namespace
