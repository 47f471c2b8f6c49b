// Files that go after the file specification found them but before the list
// was built: the list would have no entry and no column, so the program ends
// as it does when nothing matches.
#include <gtest/gtest.h>

#include "program_run.h"

using namespace program_test;

namespace {

TEST(VanishingFiles, AListThatIsEmptyWhenBuiltEndsAsNoMatchDoes) {
    ScratchRun run("vanishing");
    for (const char* name : {"A.GIF", "B.GIF", "C.GIF"}) {
        writeFileBytes(run / name, encodeGif(layeredPicture(32, 32, 4)));
    }
    // The pattern's search reads the directory once, the list's search a second time.
    const std::vector<std::pair<std::string, std::string>> vanishing = {
        {"LD_PRELOAD", VANISHING_FILES_LIBRARY},
        {"ASAN_OPTIONS", "verify_asan_link_order=0"},
        {"VANISH_DIRECTORY", fs::canonical(run.directory).string()},
        {"VANISH_AT_READ", "2"}};
    run.run({"*.gif"}, "idle\ncapture end.json\nkey ESC\n", vanishing);
    EXPECT_EQ(run.result.exitCode, 1) << run.result.standardError;
    EXPECT_EQ(run.result.standardOutput, "No matching files\n");
    EXPECT_EQ(trimmedRow(readJsonCapture(run / "end.json"), 0), "No matching files");
    EXPECT_FALSE(fs::exists(run / "A.GIF")) << "the files did go";

    // The files gone before the first search: no match, as before.
    for (const char* name : {"A.GIF", "B.GIF"}) {
        writeFileBytes(run / name, encodeGif(layeredPicture(32, 32, 4)));
    }
    std::vector<std::pair<std::string, std::string>> early = vanishing;
    early.back().second = "1";
    run.run({"*.gif"}, "idle\ncapture end.json\nkey ESC\n", early);
    EXPECT_EQ(run.result.exitCode, 1) << run.result.standardError;
    EXPECT_EQ(run.result.standardOutput, "No matching files\n");
}

} // namespace
