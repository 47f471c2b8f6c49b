// resolveFilePattern against a scratch drive C: holding a working directory, its
// subdirectories and the fallback directory \gif\.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/power_on.h"
#include "viewer/file_pattern.h"

namespace fs = std::filesystem;

namespace {

fs::path makeDriveRoot() {
    std::string pattern = (fs::temp_directory_path() / "vistrel-drive-c-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Drive C: is the scratch root; WORK holds the pictures, BARE holds nothing,
// GIF is the fallback directory.
class FilePatternTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        root = makeDriveRoot();
        ASSERT_FALSE(root.empty());
        for (const char* name :
             {"WORK/PIC.GIF", "WORK/PIC", "WORK/README", "WORK/NOTE.TXT", "WORK/ABCDEFGH.GIF",
              "WORK/SHOW.SLD", "WORK/SUB/A.GIF", "WORK/SUB/B.GIF", "WORK/EMPTY/X.TXT",
              "WORK/PICS.OLD/Y.GIF", "GIF/FALL.GIF", "GIF/MISSING.GIF"})
            touch(root / name);
        fs::create_directories(root / "BARE");
        previous = fs::current_path();
        setenv("VISTREL_ROOT", root.c_str(), 1);
    }
    static void TearDownTestSuite() {
        fs::current_path(previous);
        unsetenv("VISTREL_ROOT");
        fs::remove_all(root);
    }
    static void enter(const char* directory) {
        fs::current_path(root / directory);
        powerOnPc();
    }
    static inline fs::path root;
    static inline fs::path previous;
};

struct TypedCase {
    // working directory under the scratch root
    const char* cwd;
    // what the user typed; nullptr for no argument
    const char* typed;
    const char* extension;
    int result;
    // expected path and prefix; checked only for results 1 and 2
    const char* path;
    const char* prefix;
};

// clang-format off
const TypedCase TypedCases[] = {
    {"WORK", nullptr, ".gif", 2, "*.gif", ""},
    {"WORK", "", ".gif", 2, "*.gif", ""},
    {"BARE", "", ".gif", 2, "\\gif\\*.gif", "\\gif\\"},
    {"BARE", "", ".sld", 0, "", ""},
    {"WORK", "SUB", ".gif", 2, "SUB\\*.gif", "SUB\\"},
    {"WORK", "SUB\\", ".gif", 2, "SUB\\*.gif", "SUB\\"},
    {"WORK", "sub/", ".gif", 2, "sub/*.gif", "sub/"},
    {"WORK", "PICS.OLD", ".gif", 2, "PICS.OLD\\*.gif", "PICS.OLD\\"},
    {"WORK", "EMPTY", ".gif", 0, "", ""},
    // a name without extension gets the default even when the bare name exists
    {"WORK", "PIC", ".gif", 1, "PIC.gif", ""},
    {"WORK", "  PIC", ".gif", 1, "PIC.gif", ""},
    {"WORK", "PIC.", ".gif", 1, "PIC", ""},
    {"WORK", "README.", ".gif", 1, "README", ""},
    {"WORK", "README", ".gif", 0, "", ""},
    {"WORK", "NOTE.TXT", ".gif", 1, "NOTE.TXT", ""},
    {"WORK", "NOTE", ".gif", 0, "", ""},
    {"WORK", "*.TXT", ".gif", 2, "*.TXT", ""},
    {"WORK", "P?C.GIF", ".gif", 2, "P?C.GIF", ""},
    {"WORK", ".gif", ".gif", 2, "*.gif", ""},
    {"WORK", "ABCDEFGHIJ.GIFXY", ".gif", 1, "ABCDEFGH.GIF", ""},
    {"WORK", "SUB\\A", ".gif", 1, "SUB\\A.gif", "SUB\\"},
    {"WORK", "SUB/A", ".gif", 1, "SUB/A.gif", "SUB/"},
    {"WORK", "C:", ".gif", 2, "C:*.gif", "C:"},
    {"BARE", "C:", ".gif", 2, "C:\\gif\\*.gif", "C:\\gif\\"},
    {"WORK", "FALL", ".gif", 1, "\\gif\\FALL.gif", "\\gif\\"},
    {"WORK", "C:FALL", ".gif", 1, "C:\\gif\\FALL.gif", "C:\\gif\\"},
    {"WORK", "\\gif\\FALL", ".gif", 1, "\\gif\\FALL.gif", "\\gif\\"},
    // a typed directory never falls back, though \gif\MISSING.GIF exists
    {"WORK", "SUB\\MISSING", ".gif", 0, "", ""},
    {"WORK", "SHOW", ".sld", 1, "SHOW.sld", ""},
    {"WORK", "SHOW", ".gif", 0, "", ""},
};
// clang-format on

TEST_F(FilePatternTest, ResolvesEachTypedName) {
    for (const TypedCase& row : TypedCases) {
        enter(row.cwd);
        char prefix[80] = "unchanged";
        char path[100] = {};
        int result = resolveFilePattern(row.typed, prefix, path, row.extension);
        std::string label = std::string(row.cwd) + " \"" + (row.typed ? row.typed : "(none)") +
                            "\" " + row.extension;
        EXPECT_EQ(result, row.result) << label;
        if (result == row.result && result != 0) {
            EXPECT_STREQ(path, row.path) << label;
            EXPECT_STREQ(prefix, row.prefix) << label;
        }
    }
}

// A directory named without its separator has its name appended to the typed
// directory; a deep enough one no longer fits the 80-byte prefix buffer of
// the selection screen and must be refused, not written past the buffer.
TEST_F(FilePatternTest, DirectoryTooDeepForThePrefixIsRefused) {
    // The root separator, five levels of 9 characters and one of 11.
    std::string typed = "\\";
    fs::path host = root;
    const char* levels[] = {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC",
                            "DDDDDDDD", "EEEEEEEE", "FFFFFFF.GG"};
    for (const char* level : levels) {
        typed += std::string(level) + "\\";
        host /= level;
    }
    ASSERT_EQ(typed.size(), 1 + 5 * 9 + 11u);
    // Grow it to 65 characters, the most a typed directory keeps.
    typed += "HHHHHHH\\";
    host /= "HHHHHHH";
    ASSERT_EQ(typed.size(), 65u);
    touch(host / "LASTDIR.XYZ" / "IN.GIF");
    touch(host / "LASTDIRS.XYZ" / "IN.GIF");
    enter("WORK");
    // the selection screen's 80-byte prefix with a guard behind it
    struct {
        char prefix[80];
        char guard[8];
    } buffers = {{}, {'g', 'g', 'g', 'g', 'g', 'g', 'g', 'g'}};
    char* prefix = buffers.prefix;
    char path[100];

    // 2 + 65 + 11 + 1 = 79 characters and the NUL: just fits
    std::string fits = "C:" + typed + "LASTDIR.XYZ";
    EXPECT_EQ(resolveFilePattern(fits.c_str(), prefix, path, ".gif"), 2);
    EXPECT_EQ(std::string(prefix), fits + "\\");

    std::string tooDeep = "C:" + typed + "LASTDIRS.XYZ";
    EXPECT_EQ(resolveFilePattern(tooDeep.c_str(), prefix, path, ".gif"), 0);
    EXPECT_EQ(std::string(buffers.guard, 8), "gggggggg");
}

} // namespace
