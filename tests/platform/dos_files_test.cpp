// Drive C: over a scratch directory: DOS names and aliases, find first/next,
// file handles and text streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "platform/dos_names.h"
#include "platform/emulated_pc.h"
#include "platform/power_on.h"
#include "platform/system_services.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

struct Found {
    std::string name;
    uint8_t attribute;
    uint32_t size;
};

std::vector<Found> search(const char* pattern, uint8_t attribute) {
    std::vector<Found> found;
    FindRecord record;
    for (int result = findFirst(pattern, attribute, &record); result == 0;
         result = findNext(&record)) {
        found.push_back({record.name, record.attribute, record.size});
    }
    return found;
}

std::vector<std::string> names(const std::vector<Found>& found) {
    std::vector<std::string> result;
    for (const Found& entry : found) {
        result.push_back(entry.name);
    }
    return result;
}

std::string readAll(DosHandle handle) {
    std::string content;
    uint8_t buffer[7];
    for (int32_t got; (got = readFile(handle, buffer, sizeof buffer)) > 0;) {
        content.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(got));
    }
    return content;
}

struct OpenCase {
    const char* path;
    const char* content; // null: the open fails
};

// Each path opens the file with that content, read to its end, or opens
// nothing.
void expectOpens(std::initializer_list<OpenCase> cases) {
    for (const OpenCase& c : cases) {
        DosHandle handle = openFile(c.path);
        if (c.content == nullptr) {
            EXPECT_EQ(handle, NoHandle) << c.path;
        } else if (handle == NoHandle) {
            ADD_FAILURE() << c.path << " opens nothing";
        } else {
            EXPECT_EQ(readAll(handle), c.content) << c.path;
            // Into a real buffer: a kernel answers a read at the end with 0
            // before looking at the buffer, an emulator (qemu-user) may
            // check the buffer first.
            uint8_t rest[10];
            EXPECT_EQ(readFile(handle, rest, sizeof rest), 0) << "end of file reads nothing";
        }
        closeFile(handle);
    }
}

// A directory of the names DOS finds hard: long, blanks, several dots,
// dot-files, a case clash, a real name that looks like an alias, and plain
// 8.3 names in both cases.
class DriveC : public ::testing::Test {
  protected:
    fs::path root;
    fs::path oldDirectory;

    void write(const std::string& name, const std::string& content) {
        std::ofstream(root / name, std::ios::binary) << content;
    }
    void SetUp() override {
        root = makeScratchDirectory("drive");
        for (const char* name :
             {"rose.gif", "LOGO.GIF", "My Holiday.gif", "My Holiday 2.gif", "x.y.z.gif",
              ".hidden.gif", "Logo.gif", "myholi~1.gif", "verylongname.gif", "README"}) {
            write(name, name);
        }
        fs::create_directories(root / "Sub Dir" / "inner");
        fs::create_directories(root / "gif");
        write("Sub Dir/Deep Picture.gif", "deep");
        write("Sub Dir/inner/a.gif", "inner");
        oldDirectory = fs::current_path();
        fs::current_path(root);
        setenv("VISTREL_ROOT", root.c_str(), 1);
        powerOnPc();
    }
    void TearDown() override {
        fs::current_path(oldDirectory);
        unsetenv("VISTREL_ROOT");
        fs::remove_all(root);
    }
};

TEST_F(DriveC, HostNamesGetStableUniqueEightThreeNames) {
    std::vector<DosDirectoryEntry> entries;
    ASSERT_TRUE(listDosDirectory(root.string(), entries));
    std::map<std::string, std::string> dosNameOf;
    for (const DosDirectoryEntry& entry : entries) {
        dosNameOf[entry.hostName] = entry.dosName;
    }
    const std::map<std::string, std::string> expected = {
        {".hidden.gif", "HI34B1~1.GIF"},
        {"LOGO.GIF", "LOGO.GIF"},
        {"Logo.gif", "LO6D6E~1.GIF"},
        {"My Holiday 2.gif", "MYFFBB~1.GIF"},
        {"My Holiday.gif", "MYC3EF~1.GIF"},
        {"README", "README"},
        {"Sub Dir", "SUE389~1"},
        {"gif", "GIF"},
        {"myholi~1.gif", "MYHOLI~1.GIF"},
        {"rose.gif", "ROSE.GIF"},
        {"verylongname.gif", "VEE957~1.GIF"},
        {"x.y.z.gif", "XY4FDD~1.GIF"},
    };
    EXPECT_EQ(dosNameOf, expected);

    std::vector<DosDirectoryEntry> again;
    ASSERT_TRUE(listDosDirectory(root.string(), again));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(again[i].dosName, entries[i].dosName) << entries[i].hostName;
    }
}

TEST(DosNames, ShortNamesAndPatterns) {
    struct NameCase {
        const char* name;
        bool shortName;
    };
    const NameCase nameCases[] = {
        {"ROSE.GIF", true},   {"rose.gif", true},    {"A", true},        {"12345678.123", true},
        {"123456789", false}, {"A.GIFF", false},     {"a.b.c", false},   {".gif", false},
        {"A.", false},        {"my pic.gif", false}, {"a+b.gif", false}, {"caf\xc3\xa9.gif", false},
        {"{~}!.$$$", true}};
    for (const NameCase& c : nameCases) {
        EXPECT_EQ(isShortName(c.name), c.shortName) << c.name;
    }
    struct PatternCase {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const PatternCase patternCases[] = {
        {"*.GIF", "ROSE.GIF", true},
        {"*.gif", "ROSE.GIF", true},
        {"*.GIF", "ROSE", false},
        {"*", "ROSE", true},
        {"*", "ROSE.GIF", false},
        {"*.*", "ROSE", true},
        {"R*.G*", "ROSE.GIF", true},
        {"R*E.GIF", "RX.GIF", true},
        {"?OSE.GIF", "ROSE.GIF", true},
        {"??.GIF", "A.GIF", true},
        {"?.GIF", "AB.GIF", false},
        {"ROSE.GI?", "ROSE.GIF", true},
        {"ROSE.GIF", "rose.gif", true},
        {"ROSE", "ROSE.GIF", false},
        {"LONGNAMEX.GIF", "LONGNAME.GIF", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"..", "..", true},
        {"..", ".", false},
        {"", "ROSE", false},
    };
    for (const PatternCase& c : patternCases) {
        EXPECT_EQ(matchesDosPattern(c.pattern, c.name), c.matches)
            << c.pattern << " against " << c.name;
    }
}

TEST_F(DriveC, SearchGivesOrdinaryFilesInHostNameOrder) {
    EXPECT_EQ(
        names(search("*.GIF", 0)),
        (std::vector<std::string>{"LOGO.GIF", "LO6D6E~1.GIF", "MYFFBB~1.GIF", "MYC3EF~1.GIF",
                                  "MYHOLI~1.GIF", "ROSE.GIF", "VEE957~1.GIF", "XY4FDD~1.GIF"}))
        << "attribute 0: no directories, no dot-files";
    std::vector<Found> withDirectories = search("*.*", AttributeDirectory);
    EXPECT_EQ(names(withDirectories).size(), 11U) << "directories added, still no hidden file";
    auto subDir = std::find_if(withDirectories.begin(), withDirectories.end(),
                               [](const Found& f) { return f.name == "SUE389~1"; });
    ASSERT_NE(subDir, withDirectories.end());
    EXPECT_EQ(subDir->attribute & AttributeDirectory, AttributeDirectory);
    EXPECT_EQ(names(search("*.*", AttributeHidden)).size(), 10U);
    EXPECT_EQ(search("HI34B1~1.GIF", AttributeHidden).at(0).attribute & AttributeHidden,
              AttributeHidden);
    EXPECT_EQ(search("ROSE.GIF", 0).at(0).size, 8U);
    EXPECT_TRUE(search("*.BMP", 0).empty());
    EXPECT_TRUE(search("NOWHERE\\*.GIF", 0).empty());
}

TEST_F(DriveC, SubdirectoriesBeginWithDotEntriesOnlyWhenDirectoriesAreAsked) {
    EXPECT_EQ(names(search("SUE389~1\\*.*", AttributeDirectory)),
              (std::vector<std::string>{".", "..", "DEFC11~1.GIF", "INNER"}));
    EXPECT_EQ(names(search("sue389~1/*.*", 0)), (std::vector<std::string>{"DEFC11~1.GIF"}));
    std::vector<std::string> rootNames = names(search("C:\\*.*", AttributeDirectory));
    EXPECT_EQ(std::count(rootNames.begin(), rootNames.end(), ".."), 0)
        << "the root has no dot entries";
    EXPECT_EQ(std::count(rootNames.begin(), rootNames.end(), "GIF"), 1);
}

TEST_F(DriveC, SearchesRunSideBySide) {
    FindRecord outer;
    FindRecord inner;
    ASSERT_EQ(findFirst("*.GIF", 0, &outer), 0);
    ASSERT_EQ(findFirst("SUE389~1\\INNER\\*.GIF", 0, &inner), 0);
    EXPECT_STREQ(inner.name, "A.GIF");
    EXPECT_EQ(findNext(&inner), 18);
    ASSERT_EQ(findNext(&outer), 0);
    EXPECT_STREQ(outer.name, "LO6D6E~1.GIF");
}

TEST_F(DriveC, RecordCarriesTheModificationTimeHeldToTheDosRange) {
    struct Case {
        const char* what;
        int year, month, day, hour, minute, second;
        uint16_t date, time;
    };
    const Case cases[] = {
        {"an ordinary date", 1994, 6, 15, 13, 45, 31, static_cast<uint16_t>(14 << 9 | 6 << 5 | 15),
         static_cast<uint16_t>(13 << 11 | 45 << 5 | 15)},
        {"before 1980", 1975, 1, 1, 12, 0, 0, static_cast<uint16_t>(0 << 9 | 1 << 5 | 1), 0},
        {"after 2107", 2150, 3, 3, 3, 3, 3, static_cast<uint16_t>(127 << 9 | 12 << 5 | 31),
         static_cast<uint16_t>(23 << 11 | 59 << 5 | 29)},
    };
    for (const Case& c : cases) {
        struct tm local = {};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        local.tm_isdst = -1;
        struct utimbuf times = {mktime(&local), mktime(&local)};
        ASSERT_EQ(utime((root / "rose.gif").c_str(), &times), 0);
        FindRecord record;
        ASSERT_EQ(findFirst("ROSE.GIF", 0, &record), 0);
        EXPECT_EQ(record.date, c.date) << c.what;
        EXPECT_EQ(record.time, c.time) << c.what;
    }
}

TEST_F(DriveC, ReadOnlyWhenTheUserCannotWrite) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root can write every file";
    }
    chmod((root / "rose.gif").c_str(), 0444);
    EXPECT_EQ(search("ROSE.GIF", 0).at(0).attribute, AttributeReadOnly) << "still an ordinary file";
    EXPECT_EQ(search("LOGO.GIF", 0).at(0).attribute, 0);
}

TEST_F(DriveC, OpeningReachesTheHostFileByEveryFormOfItsDosPath) {
    expectOpens({
        {"ROSE.GIF", "rose.gif"},
        {"rose.gif", "rose.gif"},
        {"MYC3EF~1.GIF", "My Holiday.gif"},
        {"myholi~1.gif", "myholi~1.gif"},
        {"C:\\SUE389~1\\DEFC11~1.GIF", "deep"},
        {"c:/sue389~1/inner/a.gif", "inner"},
        {"\\SUE389~1\\INNER\\..\\DEFC11~1.GIF", "deep"},
        {".\\SUE389~1\\.\\INNER\\A.GIF", "inner"},
        {"My Holiday.gif", nullptr},
        {"ROSE.GIF.", nullptr},
        {"MISSING.GIF", nullptr},
        {"SUE389~1", nullptr},
        {"D:\\ROSE.GIF", nullptr},
        {"..\\ROSE.GIF", nullptr},
        {"*.GIF", nullptr},
    });
    EXPECT_EQ(readFile(NoHandle, nullptr, 1), -1);
}

TEST_F(DriveC, RelativePathsStartAtTheHostWorkingDirectory) {
    fs::current_path(root / "Sub Dir");
    DosHandle handle = openFile("DEFC11~1.GIF");
    EXPECT_EQ(readAll(handle), "deep");
    closeFile(handle);
    handle = openFile("..\\ROSE.GIF");
    EXPECT_EQ(readAll(handle), "rose.gif");
    closeFile(handle);
    EXPECT_EQ(names(search("*.*", AttributeDirectory)).front(), ".");
}

TEST_F(DriveC, AliasesDependOnTheirLongNameAloneFromRunToRun) {
    std::map<std::string, std::string> before;
    std::vector<DosDirectoryEntry> entries;
    ASSERT_TRUE(listDosDirectory(root.string(), entries));
    for (const DosDirectoryEntry& entry : entries) {
        before[entry.hostName] = entry.dosName;
    }
    // Files come and go between two runs: every file that stays keeps its alias.
    write("My Holiday 1.gif", "newcomer");
    write("holiday-aaa.gif", "newcomer");
    write("AAAA long name.gif", "newcomer");
    fs::remove(root / "My Holiday 2.gif");
    fs::remove(root / "verylongname.gif");
    powerOnPc();
    ASSERT_TRUE(listDosDirectory(root.string(), entries));
    size_t kept = 0;
    for (const DosDirectoryEntry& entry : entries) {
        auto earlier = before.find(entry.hostName);
        if (earlier != before.end()) {
            EXPECT_EQ(entry.dosName, earlier->second) << entry.hostName;
            ++kept;
        }
    }
    EXPECT_EQ(kept, before.size() - 2);
}

// "My Holiday 184.gif", "My Holiday 281.gif" and "My Holiday 26800.gif" share
// their stem's first characters, extension and hash digits (MY157D): only
// such names look at each other, in sorted host-name order.
TEST_F(DriveC, AliasesThatCollideTakeTheNextNumbers) {
    write("My Holiday 281.gif", "281");
    write("My Holiday 184.gif", "184");
    ASSERT_EQ(names(search("MY157D~*.GIF", 0)),
              (std::vector<std::string>{"MY157D~1.GIF", "MY157D~2.GIF"}));
    expectOpens({{"MY157D~1.GIF", "184"}, {"MY157D~2.GIF", "281"}});
    // Within the run a name given out keeps its file; a newcomer never
    // takes it, also when its file goes.
    fs::remove(root / "My Holiday 184.gif");
    write("My Holiday 26800.gif", "26800");
    EXPECT_EQ(names(search("MY157D~*.GIF", 0)),
              (std::vector<std::string>{"MY157D~3.GIF", "MY157D~2.GIF"}));
    expectOpens({
        {"MY157D~1.GIF", nullptr},
        {"MY157D~2.GIF", "281"},
        {"MY157D~3.GIF", "26800"},
    });
    // Names known cost no reading of the directory; one not known yet does.
    closeFile(openFile("SUE389~1\\DEFC11~1.GIF"));
    const uint64_t reads = emulatedPc.drive.directoryReads;
    for (const char* known :
         {"MY157D~2.GIF", "SUE389~1\\DEFC11~1.GIF", "ROSE.GIF", "LO6D6E~1.GIF"}) {
        closeFile(openFile(known));
    }
    EXPECT_EQ(emulatedPc.drive.directoryReads, reads);
    closeFile(openFile("MY157D~9.GIF"));
    EXPECT_EQ(emulatedPc.drive.directoryReads, reads + 1);
    // A file put back under its old host name gets its old name back.
    write("My Holiday 184.gif", "back");
    expectOpens({{"MY157D~1.GIF", "back"}});
    // A true 8.3 name that looks like an alias keeps it: the long names move on.
    write("my157d~1.gif", "real");
    powerOnPc();
    expectOpens({
        {"MY157D~1.GIF", "real"},
        {"MY157D~2.GIF", "back"},
        {"MY157D~3.GIF", "26800"},
        {"MY157D~4.GIF", "281"},
    });
}

TEST_F(DriveC, LongHostNamesWithoutBlanksAreReachedAsTheyAre) {
    write("sunset-beach.GIF", "sunset");
    write("IMG_2024_0001.gif", "img");
    write("caf\xc3\xa9.gif", "accent");
    expectOpens({
        {"sunset-beach.GIF", "sunset"},
        {"SU9449~1.GIF", "sunset"},
        {"IMG_2024_0001.gif", "img"},
        {"caf\xc3\xa9.gif", "accent"},
        {"verylongname.gif", "verylongname.gif"},
        {"Sub Dir\\Deep Picture.gif", nullptr}, // blanks end a DOS name
        {"SUNSET-BEACH.GIF", nullptr},          // the host name exactly, as Linux reads it
        {"sunset-b.GIF", nullptr},              // what DOS would read of it names nothing
    });
    EXPECT_EQ(names(search("sunset-beach.GIF", 0)), (std::vector<std::string>{"SU9449~1.GIF"}));
    EXPECT_EQ(names(search("verylongname.gif", 0)), (std::vector<std::string>{"VEE957~1.GIF"}));
    EXPECT_EQ(names(search("ROSEBUSH1.GIF", 0)).size(), 0U);
    // With a file under what DOS reads of the long name, each name keeps its file.
    write("SUNSET-B.GIF", "cut");
    EXPECT_EQ(names(search("sunset-beach.GIF", 0)), (std::vector<std::string>{"SU9449~1.GIF"}));
    EXPECT_EQ(names(search("sunset-beachy.GIF", 0)), (std::vector<std::string>{"SUNSET-B.GIF"}));
    write("ROSEBUSH.GIF", "bush");
    EXPECT_EQ(names(search("rosebush1.gif", 0)), (std::vector<std::string>{"ROSEBUSH.GIF"}))
        << "DOS reads eight characters of a name";
}

TEST_F(DriveC, PowerOnStartsWithNoFileSearchOrNameOfTheRunBefore) {
    ASSERT_EQ(names(search("MY*.GIF", 0)).size(), 3U);
    write("My Holiday 184.gif", "184");
    DosHandle handle = openFile("ROSE.GIF");
    ASSERT_NE(handle, NoHandle);
    TextStream stream = openTextStream("README");
    ASSERT_NE(stream, NoStream);
    FindRecord record;
    ASSERT_EQ(findFirst("*.GIF", 0, &record), 0);

    powerOnPc();
    uint8_t byte = 0;
    EXPECT_EQ(readFile(handle, &byte, 1), -1) << "handles are closed";
    char line[10];
    EXPECT_FALSE(readTextLine(stream, line, sizeof line)) << "streams are closed";
    EXPECT_EQ(findNext(&record), 18) << "searches are forgotten";
    // A fresh run names the directory as it now stands.
    handle = openFile("MY157D~1.GIF");
    EXPECT_EQ(readAll(handle), "184");
    closeFile(handle);
}

TEST(MemoryFiles, ReadLikeAHostFile) {
    powerOnPc();
    const uint8_t bytes[] = {'G', 'I', 'F', '8', '9', 'a'};
    DosHandle handle = openMemoryFile(bytes, sizeof bytes);
    uint8_t buffer[4];
    EXPECT_EQ(readFile(handle, buffer, 4), 4);
    EXPECT_EQ(readFile(handle, buffer, 4), 2);
    EXPECT_EQ(buffer[1], 'a');
    EXPECT_EQ(readFile(handle, buffer, 4), 0);
    closeFile(handle);
    EXPECT_EQ(readFile(handle, buffer, 4), -1) << "a closed handle";
}

TEST_F(DriveC, TextStreamsReadLinesAsTheRunTimeDoes) {
    std::string longLine(300, 'x');
    write("show.sld", "first\r\nsecond\nlone\rcr\r\n" + longLine + "\r\nlast");
    write("dos.sld", "a\r\nb\r\n\x1A"
                     "after the end mark");
    struct Case {
        const char* file;
        int limit;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"show.sld",
         80,
         {"first\n", "second\n", "lone\rcr\n", longLine.substr(0, 79), longLine.substr(79, 79),
          longLine.substr(158, 79), longLine.substr(237) + "\n", "last"}},
        {"dos.sld", 80, {"a\n", "b\n"}},
        {"dos.sld", 2, {"a", "\n", "b", "\n"}},
    };
    for (const Case& c : cases) {
        TextStream stream = openTextStream(c.file);
        ASSERT_NE(stream, NoStream) << c.file;
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::string> lines;
            char buffer[100];
            while (readTextLine(stream, buffer, c.limit)) {
                lines.push_back(buffer);
            }
            EXPECT_EQ(lines, c.lines) << c.file << " limit " << c.limit << " pass " << pass;
            rewindTextStream(stream);
        }
        closeTextStream(stream);
    }
    EXPECT_EQ(openTextStream("none.sld"), NoStream);
}

TEST_F(DriveC, DriveZStandsInForADirectoryOfC) {
    ASSERT_TRUE(substituteDriveZ((root / "Sub Dir").string()));
    EXPECT_FALSE(substituteDriveZ("/")) << "not on drive C:";
    ASSERT_TRUE(substituteDriveZ((root / "Sub Dir").string()));
    EXPECT_EQ(names(search("Z:\\*.*", AttributeDirectory)),
              (std::vector<std::string>{"DEFC11~1.GIF", "INNER"}))
        << "its root has no dot entries";
    expectOpens({
        {"Z:\\DEFC11~1.GIF", "deep"},
        {"z:inner\\a.gif", "inner"},
        {"Z:\\INNER\\..\\DEFC11~1.GIF", "deep"},
        {"Z:\\..\\ROSE.GIF", nullptr},
        {"C:\\ROSE.GIF", "rose.gif"},
    });
}

TEST_F(DriveC, DriveZListsTheGivenFilesWhereverTheyLie) {
    mountGivenFiles({{"Deep Picture.gif", (root / "Sub Dir" / "Deep Picture.gif").string()},
                     {"a.gif", (root / "Sub Dir" / "inner" / "a.gif").string()},
                     {"rose.gif", (root / "rose.gif").string()},
                     {".hidden.gif", (root / ".hidden.gif").string()},
                     {"gone.gif", (root / "gone.gif").string()}});
    EXPECT_EQ(names(search("Z:\\*.*", 0)),
              (std::vector<std::string>{"HI34B1~1.GIF", "DEFC11~1.GIF", "A.GIF", "ROSE.GIF"}))
        << "only the given files that are there, a dot-file too (it was named)";
    expectOpens({
        {"Z:\\A.GIF", "inner"},
        {"Z:DEFC11~1.GIF", "deep"},
        {"Z:\\ROSE.GIF", "rose.gif"},
        {"Z:\\GONE.GIF", nullptr},
        {"Z:\\INNER\\A.GIF", nullptr},
        {"Z:\\LOGO.GIF", nullptr},
    });
}

// DOS APPEND over a slide file's directory: relative names not found from
// the current directory are found beside the stream opened last.
TEST_F(DriveC, AppendLooksBesideTheTextStreamOpenedLast) {
    write("Sub Dir/show.sld", "a line");
    expectOpens({{"INNER\\A.GIF", nullptr}});
    TextStream plain = openTextStream("SUE389~1\\SHOW.SLD");
    // only when the host asks for it
    expectOpens({{"INNER\\A.GIF", nullptr}});
    closeTextStream(plain);
    emulatedPc.drive.appendStreamDirectory = true;
    TextStream stream = openTextStream("SUE389~1\\SHOW.SLD");
    ASSERT_NE(stream, NoStream);
    expectOpens({
        {"INNER\\A.GIF", "inner"},
        {"ROSE.GIF", "rose.gif"},
        {"\\INNER\\A.GIF", nullptr},
    });
    EXPECT_EQ(names(search("INNER\\*.GIF", 0)), (std::vector<std::string>{"A.GIF"}));
    closeTextStream(stream);
}

TEST(MemoryPool, GivesParagraphsUntilThePoolIsSpent) {
    setenv("VISTREL_DOS_MEMORY_KB", "180", 1);
    powerOnPc();
    uint8_t* input = allocateParagraphs(0x800);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(allocateParagraphs(0x2580), nullptr) << "150 KiB do not fit in the 148 left";
    uint8_t* rest = allocateParagraphs(static_cast<uint16_t>((180 - 32) * 64));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest - input, 0x800 * 16) << "blocks do not overlap";
    EXPECT_EQ(allocateParagraphs(1), nullptr);
    unsetenv("VISTREL_DOS_MEMORY_KB");
    powerOnPc();
    EXPECT_NE(allocateParagraphs(0x800), nullptr);
    EXPECT_NE(allocateParagraphs(0x2580), nullptr) << "the default pool holds both buffers";
}

} // namespace
