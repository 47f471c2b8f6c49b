// Host paths on the command line become DOS paths before the program sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/arguments.h"
#include "platform/power_on.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

class Arguments : public ::testing::Test {
  protected:
    fs::path root;
    fs::path oldDirectory;
    void SetUp() override {
        root = makeScratchDirectory("arguments");
        fs::create_directories(root / "My Pictures" / "old");
        fs::create_directories(root / "Old Scans");
        std::ofstream(root / "My Pictures" / "Summer Holiday.gif") << "x";
        std::ofstream(root / "My Pictures" / "rose.gif") << "x";
        std::ofstream(root / "My Pictures" / "caf\xc3\xa9.gif") << "x";
        std::ofstream(root / "My Pictures" / "raw\xe9.gif") << "x";
        std::ofstream(root / "Old Scans" / "WALL.GIF") << "x";
        std::ofstream(root / "show.sld") << "x";
        std::ofstream(root / "my show.sld") << "x";
        oldDirectory = fs::current_path();
        fs::current_path(root / "My Pictures");
        setenv("VISTREL_ROOT", root.c_str(), 1);
        powerOnPc();
    }
    void TearDown() override {
        fs::current_path(oldDirectory);
        unsetenv("VISTREL_ROOT");
        fs::remove_all(root);
    }
};

TEST_F(Arguments, HostPathsTurnIntoDosPaths) {
    std::string base = root.string();
    struct Case {
        std::string argument;
        // the DOS form, or "refused" for a path outside drive C:
        std::string expected;
    };
    // The working directory is My Pictures, below the root.
    const Case cases[] = {
        {base + "/My Pictures/Summer Holiday.gif", "\\MYPICT~1\\SUMMER~1.GIF"},
        {base + "/My Pictures/rose.gif", "\\MYPICT~1\\ROSE.GIF"},
        {base + "/My Pictures/", "\\MYPICT~1\\"},
        {base + "/My Pictures/old", "\\MYPICT~1\\OLD"},
        {base + "/My Pictures/*.gif", "\\MYPICT~1\\*.gif"},
        {base + "/My Pictures/not yet.gif", "\\MYPICT~1\\not yet.gif"},
        {base + "/Missing Dir/rose.gif", "\\Missing Dir\\rose.gif"},
        {base + "//My Pictures/./old/../rose.gif", "\\MYPICT~1\\ROSE.GIF"},
        {base, "\\"},
        {"@" + base + "/show.sld", "@\\SHOW.SLD"},
        {"@" + base + "/show", "@\\show"},
        {"Summer Holiday.gif", "SUMMER~1.GIF"},
        {"./Summer Holiday.gif", "SUMMER~1.GIF"},
        {"caf\xc3\xa9.gif", "CAF_~1.GIF"},
        {"./caf\xc3\xa9.gif", "CAF_~1.GIF"},
        {"raw\xe9.gif", "RAW_~1.GIF"},
        {"rose.gif", "ROSE.GIF"},
        {"old", "OLD"},
        {"old/", "OLD\\"},
        {".", ".\\"},
        {"./", ".\\"},
        {"..", "..\\"},
        {"../Old Scans", "..\\OLDSCA~1"},
        {"../Old Scans/WALL.GIF", "..\\OLDSCA~1\\WALL.GIF"},
        {"../Old Scans/*.GIF", "..\\OLDSCA~1\\*.GIF"},
        {"old/../rose.gif", "ROSE.GIF"},
        {"old/new picture.gif", "OLD\\new picture.gif"},
        {"@../my show.sld", "@..\\MYSHOW~1.SLD"},
        {"@../show", "@..\\show"},
        {"-v", "-v"},
        {"/v", "/v"},
        {"/m18", "/m18"},
        {"rose", "rose"},
        {"*.gif", "*.gif"},
        {"sub\\INSUB.GIF", "sub\\INSUB.GIF"},
        {"Nowhere/rose.gif", "Nowhere/rose.gif"},
        {"@show", "@show"},
        {"../..", "refused"},
        {"../../x.gif", "refused"},
        {"/elsewhere/pictures/a.gif", "refused"},
        {"@/elsewhere/show.sld", "refused"},
    };
    for (const Case& c : cases) {
        std::string translated;
        bool accepted = translateArgument(c.argument, translated);
        EXPECT_EQ(accepted ? translated : "refused", c.expected) << c.argument;
    }
}

TEST_F(Arguments, RelativeHostPathsNeedTheWorkingDirectoryOnDriveC) {
    fs::current_path(root.parent_path());
    std::string translated;
    EXPECT_FALSE(translateArgument(root.filename().string() + "/show.sld", translated));
    EXPECT_TRUE(translateArgument("rose.gif", translated)) << "a DOS form passes as typed";
    EXPECT_EQ(translated, "rose.gif");
}

TEST_F(Arguments, SeveralFileArgumentsAreNamedOnceOnStandardError) {
    std::string first = root.string() + "/My Pictures/rose.gif";
    std::string second = root.string() + "/My Pictures/Summer Holiday.gif";
    char* one[] = {const_cast<char*>("vistrel"), const_cast<char*>("-v"), first.data(), nullptr};
    char* two[] = {const_cast<char*>("vistrel"), first.data(), second.data(),
                   const_cast<char*>("-t"), nullptr};

    std::vector<std::string> translated;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(translateArguments(3, one, translated));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(translated, (std::vector<std::string>{"vistrel", "-v", "\\MYPICT~1\\ROSE.GIF"}));

    testing::internal::CaptureStderr();
    EXPECT_TRUE(translateArguments(4, two, translated));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(translated.size(), 4U);
    EXPECT_NE(said.find("only the first of 2 files"), std::string::npos) << said;
    EXPECT_NE(said.find("quote a pattern"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    char* outside[] = {const_cast<char*>("vistrel"), first.data(),
                       const_cast<char*>("/var/tmp/x.gif"), nullptr};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(translateArguments(3, outside, translated));
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("/var/tmp/x.gif"), std::string::npos) << said;
    EXPECT_NE(said.find("VISTREL_ROOT=" + root.string()), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

} // namespace
