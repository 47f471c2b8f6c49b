// The directory changes while the program runs: files that go after the
// file specification found them but before the list was built, and a file
// added while the list is shown. A preloaded library makes the change at a
// chosen read of the directory and counts the reads.
#include <gtest/gtest.h>

#include <fstream>

#include "program_run.h"

using namespace program_test;

namespace {

GifDescription solid(uint8_t red, uint8_t green, uint8_t blue) {
    GifDescription description;
    description.width = 400;
    description.height = 100;
    description.globalTable = {red, green, blue, 0, 0, 0};
    GifImageDescription image;
    image.width = description.width;
    image.height = description.height;
    image.pixels.assign(size_t{description.width} * description.height, 0);
    description.images.push_back(image);
    return description;
}

using Settings = std::vector<std::pair<std::string, std::string>>;

Settings changing(const ScratchRun& run, const fs::path& log, int atRead) {
    return {{"LD_PRELOAD", CHANGING_DIRECTORY_LIBRARY},
            {"ASAN_OPTIONS", "verify_asan_link_order=0"},
            {"SHIM_DIRECTORY", fs::canonical(run.directory).string()},
            {"SHIM_LOG", log.string()},
            {"SHIM_AT_READ", std::to_string(atRead)}};
}

int readsLogged(const fs::path& log) {
    std::ifstream in(log);
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
    }
    return lines;
}

TEST(ChangingDirectory, AListThatIsEmptyWhenBuiltEndsAsNoMatchDoes) {
    ScratchRun run("vanishing");
    fs::path side = makeScratchDirectory("vanishing_side");
    for (const char* name : {"A.GIF", "B.GIF", "C.GIF"}) {
        writeFileBytes(run / name, encodeGif(layeredPicture(32, 32, 4)));
    }
    // The pattern's search reads the directory once, the list's search a second time.
    Settings settings = changing(run, side / "reads.txt", 2);
    settings.push_back({"SHIM_REMOVE", "1"});
    run.run({"*.gif"}, "idle\ncapture end.json\nkey ESC\n", settings);
    EXPECT_EQ(run.result.exitCode, 1) << run.result.standardError;
    EXPECT_EQ(run.result.standardOutput, "No matching files\n");
    EXPECT_EQ(trimmedRow(readJsonCapture(run / "end.json"), 0), "No matching files");
    EXPECT_FALSE(fs::exists(run / "A.GIF")) << "the files did go";
    EXPECT_EQ(readsLogged(side / "reads.txt"), 2);
    fs::remove_all(side);
}

TEST(ChangingDirectory, AListedAliasKeepsItsFileWhenAFileIsAdded) {
    ScratchRun run("adding");
    fs::path side = makeScratchDirectory("adding_side");
    writeFileBytes(run / "My Holiday 281.gif", encodeGif(solid(255, 0, 0)));
    writeFileBytes(run / "ROSE.GIF", encodeGif(solid(255, 255, 255)));
    writeFileBytes(side / "green.gif", encodeGif(solid(0, 255, 0)));
    // "My Holiday 184.gif" has the same alias stem and hash digits, and
    // sorted first it would be MY157D~1.GIF on a fresh run. Added at any read
    // after the list's, it must not take the listed alias.
    Settings settings = changing(run, side / "reads.txt", 3);
    settings.push_back({"SHIM_ADD_FROM", (side / "green.gif").string()});
    settings.push_back({"SHIM_ADD_AS", "My Holiday 184.gif"});
    const std::string shown = (side / "shown.json").string();
    const std::string list = (side / "list.json").string();
    run.run({"*.gif"},
            "idle\ncapture " + list + "\nkey ENTER\nidle\ncapture " + shown +
                "\nkey SPACE\nidle\nkey ESC\n",
            settings);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.standardError;
    EXPECT_NE(readJsonCapture(list).rowBytes(1).find("MY157D~1.GIF"), std::string::npos)
        << "the cursor's entry";
    EXPECT_EQ(readJsonCapture(shown).palette[0], 36) << "the red picture listed as MY157D~1.GIF";
    // Opening what the list showed costs no further reading of the directory.
    EXPECT_EQ(readsLogged(side / "reads.txt"), 2);
    fs::remove_all(side);
}

} // namespace
