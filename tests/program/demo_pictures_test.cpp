// The demo command's pictures, made by the same script, each open on the
// command line without a message, and its slide show plays them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "program_run.h"

namespace {

using program_test::ScratchRun;
namespace fs = std::filesystem;

const fs::path DemoScript =
    fs::path(__FILE__).parent_path() / ".." / ".." / "scripts" / "make-demo-pictures.sh";

bool makeDemoPictures(const fs::path& directory) {
    std::string command =
        "'" + DemoScript.string() + "' '" + directory.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(DemoPictures, EachOpensWithoutAMessageAndTheSlideShowPlaysThem) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    ScratchRun run("demo");
    ASSERT_TRUE(makeDemoPictures(run.directory));

    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(run.directory)) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".GIF")
            continue;
        ++pictures;
        fs::path shown = run / "shown.json";
        run.run({name}, "idle\ncapture " + shown.string() + "\nkey ESC\n");
        EXPECT_EQ(run.result.exitCode, 0) << name << ": " << run.result.standardError;
        TextCapture capture = readJsonCapture(shown);
        // A message would have put the screen back into text mode 2.
        EXPECT_NE(capture.mode, 2) << name << ": " << capture.rowBytes(0);
        fs::remove(shown);
    }
    EXPECT_EQ(pictures, 6);

    fs::path slide = run / "slide.json";
    run.run({"@DEMO"}, "wait 300\ncapture " + slide.string() + "\nkey ESC\nwait 200\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.standardError;
    EXPECT_NE(readJsonCapture(slide).mode, 2);
}

} // namespace
