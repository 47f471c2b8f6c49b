// Host paths on the command line become DOS paths before the program sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/arguments.h"
#include "platform/emulated_pc.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

class Arguments : public ::testing::Test {
  protected:
    fs::path root;
    void SetUp() override {
        root = makeScratchDirectory("arguments");
        fs::create_directories(root / "My Pictures" / "old");
        std::ofstream(root / "My Pictures" / "Summer Holiday.gif") << "x";
        std::ofstream(root / "My Pictures" / "rose.gif") << "x";
        std::ofstream(root / "show.sld") << "x";
        setenv("VISTREL_ROOT", root.c_str(), 1);
        powerOnPc();
    }
    void TearDown() override {
        unsetenv("VISTREL_ROOT");
        fs::remove_all(root);
    }
};

TEST_F(Arguments, HostPathsTurnIntoDosPaths) {
    std::string base = root.string();
    struct Case {
        std::string argument;
        std::string expected;
    };
    const Case cases[] = {
        {base + "/My Pictures/Summer Holiday.gif", "\\MYPICT~1\\SUMMER~1.GIF"},
        {base + "/My Pictures/rose.gif", "\\MYPICT~1\\ROSE.GIF"},
        {base + "/My Pictures/", "\\MYPICT~1\\"},
        {base + "/My Pictures/old", "\\MYPICT~1\\OLD"},
        {base + "/My Pictures/*.gif", "\\MYPICT~1\\*.gif"},
        {base + "/My Pictures/not yet.gif", "\\MYPICT~1\\not yet.gif"},
        {base + "/Missing Dir/rose.gif", "\\Missing Dir\\rose.gif"},
        {base + "//My Pictures/./old/../rose.gif", "\\MYPICT~1\\ROSE.GIF"},
        {"@" + base + "/show.sld", "@\\SHOW.SLD"},
        {"@" + base + "/show", "@\\show"},
        {"-v", "-v"},
        {"/v", "/v"},
        {"/m18", "/m18"},
        {"rose.gif", "rose.gif"},
        {"My Pictures/rose.gif", "My Pictures/rose.gif"},
        {"@show", "@show"},
        {"/elsewhere/pictures/a.gif", "/elsewhere/pictures/a.gif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translateArgument(c.argument), c.expected) << c.argument;
    }
}

TEST_F(Arguments, SeveralFileArgumentsAreNamedOnceOnStandardError) {
    std::string first = root.string() + "/My Pictures/rose.gif";
    std::string second = root.string() + "/My Pictures/Summer Holiday.gif";
    char* one[] = {const_cast<char*>("vistrel"), const_cast<char*>("-v"), first.data(), nullptr};
    char* two[] = {const_cast<char*>("vistrel"), first.data(), second.data(),
                   const_cast<char*>("-t"), nullptr};

    testing::internal::CaptureStderr();
    std::vector<std::string> translated = translateArguments(3, one);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(translated, (std::vector<std::string>{"vistrel", "-v", "\\MYPICT~1\\ROSE.GIF"}));

    testing::internal::CaptureStderr();
    translated = translateArguments(4, two);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(translated.size(), 4U);
    EXPECT_NE(said.find("only the first of 2 files"), std::string::npos) << said;
    EXPECT_NE(said.find("quote a pattern"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

} // namespace
