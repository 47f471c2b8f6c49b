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
        {base + "/My Pictures/Summer Holiday.gif", "\\MYC2A9~1\\SU1CF5~1.GIF"},
        {base + "/My Pictures/rose.gif", "\\MYC2A9~1\\ROSE.GIF"},
        {base + "/My Pictures/", "\\MYC2A9~1\\"},
        {base + "/My Pictures/old", "\\MYC2A9~1\\OLD"},
        {base + "/My Pictures/*.gif", "\\MYC2A9~1\\*.gif"},
        {base + "/My Pictures/not yet.gif", "\\MYC2A9~1\\not yet.gif"},
        {base + "/Missing Dir/rose.gif", "\\Missing Dir\\rose.gif"},
        {base + "//My Pictures/./old/../rose.gif", "\\MYC2A9~1\\ROSE.GIF"},
        {base, "\\"},
        {"@" + base + "/show.sld", "@\\SHOW.SLD"},
        {"@" + base + "/show", "@\\show"},
        {"Summer Holiday.gif", "SU1CF5~1.GIF"},
        {"./Summer Holiday.gif", "SU1CF5~1.GIF"},
        {"caf\xc3\xa9.gif", "CA9109~1.GIF"},
        {"./caf\xc3\xa9.gif", "CA9109~1.GIF"},
        {"raw\xe9.gif", "RA74AB~1.GIF"},
        {"rose.gif", "ROSE.GIF"},
        {"old", "OLD"},
        {"old/", "OLD\\"},
        {".", ".\\"},
        {"./", ".\\"},
        {"..", "..\\"},
        {"../Old Scans", "..\\OLB858~1"},
        {"../Old Scans/WALL.GIF", "..\\OLB858~1\\WALL.GIF"},
        {"../Old Scans/*.GIF", "..\\OLB858~1\\*.GIF"},
        {"old/../rose.gif", "ROSE.GIF"},
        {"old/new picture.gif", "OLD\\new picture.gif"},
        {"@../my show.sld", "@..\\MY66E9~1.SLD"},
        {"@../show", "@..\\show"},
        {"-v", ".\\-v"},
        {"/v", "refused"},
        {base + "/m18", "\\m18"},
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

// The program's vector and what the host keeps, from one command line.
CommandLine prepared(std::vector<std::string> words, bool& accepted, std::string& said) {
    words.insert(words.begin(), "vistrel");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    CommandLine line;
    testing::internal::CaptureStderr();
    accepted = prepareCommandLine(static_cast<int>(words.size()), argv.data(), line);
    said = testing::internal::GetCapturedStderr();
    return line;
}

TEST_F(Arguments, OptionsAreReadByTheProgramsGrammarAndTheRestArePaths) {
    std::ofstream(root / "My Pictures" / "-dash.gif") << "x";
    std::ofstream(root / "My Pictures" / "-vacation") << "x";
    struct Case {
        std::vector<std::string> words;
        // the program's arguments after its name
        std::vector<std::string> handed;
    };
    const Case cases[] = {
        {{"-v", "rose.gif"}, {"-v", "ROSE.GIF"}},
        {{"/V", "/m18", "-m-1", "-vga", "-x"}, {"/V", "/m18", "-m-1", "-vga", "-x"}},
        {{"./-dash.gif"}, {".\\-DASH.GIF"}},
        {{"-dash.gif"}, {".\\-DASH.GIF"}},
        {{"-vacation"}, {".\\-V3F5F~1"}},
        {{"-typo.gif"}, {".\\-typo.gif"}},
        {{root.string() + "/garbage.gif"}, {"\\garbage.gif"}},
        {{"--", "-v"}, {".\\-v"}},
        {{"-t", "--", "-dash.gif"}, {"-t", ".\\-DASH.GIF"}},
        {{"rose.gif", "-v"}, {"ROSE.GIF"}},
    };
    for (const Case& c : cases) {
        bool accepted = false;
        std::string said;
        CommandLine line = prepared(c.words, accepted, said);
        std::string label;
        for (const std::string& word : c.words) {
            label += " [" + word + "]";
        }
        EXPECT_TRUE(accepted) << label << said;
        EXPECT_EQ(std::vector<std::string>(line.arguments.begin() + 1, line.arguments.end()),
                  c.handed)
            << label;
    }
}

TEST_F(Arguments, SeveralFilesBecomeTheListOfDriveZ) {
    std::string first = root.string() + "/My Pictures/rose.gif";
    bool accepted = false;
    std::string said;
    CommandLine line =
        prepared({"-v", first, "../Old Scans/WALL.GIF", "gone.gif", "-t"}, accepted, said);
    ASSERT_TRUE(accepted) << said;
    EXPECT_EQ(line.arguments, (std::vector<std::string>{"vistrel", "-v", "Z:\\*.*"}));
    EXPECT_EQ(line.filesGiven, 3);
    EXPECT_EQ(line.filesLeftOut, 1);
    EXPECT_NE(said.find("gone.gif: no such file"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    line = prepared({first, "/var/tmp/x.gif"}, accepted, said);
    EXPECT_FALSE(accepted);
    EXPECT_NE(said.find("/var/tmp/x.gif"), std::string::npos) << said;
    EXPECT_NE(said.find("VISTREL_ROOT=" + root.string()), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(Arguments, AWorkingDirectoryOutsideDriveCTakesOnlyAbsolutePaths) {
    fs::current_path(root.parent_path());
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{}, {"-v"}, {"rose.gif"}, {"@show"}}) {
        bool accepted = true;
        std::string said;
        prepared(words, accepted, said);
        EXPECT_FALSE(accepted) << (words.empty() ? "no argument" : words.back());
        EXPECT_NE(said.find("working directory"), std::string::npos) << said;
    }
    bool accepted = false;
    std::string said;
    prepared({root.string() + "/show.sld"}, accepted, said);
    EXPECT_TRUE(accepted) << said;
    // What cannot be an option is a path: a top-level one outside the root is refused.
    for (const char* path : {"/garbage.gif", "/vistrel-typo"}) {
        prepared({path}, accepted, said);
        EXPECT_FALSE(accepted) << path;
        EXPECT_NE(said.find(path), std::string::npos) << said;
    }
}

} // namespace
