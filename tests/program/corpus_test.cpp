// Public GIFs, where the shared corpus is present: each shown as the single
// picture of the command line, every pixel as the oracle gives it from
// giflib's decode of the same file.
#include <gtest/gtest.h>

#include "program_run.h"

using namespace program_test;

namespace {

TEST(Corpus, EachPictureShownAsGiflibDecodesIt) {
    fs::path corpus = VISTREL_CORPUS;
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    int shown = 0;
    for (const char* folder : {"real", "suite"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(corpus / folder)) {
            if (entry.path().extension() != ".gif")
                continue;
            SCOPED_TRACE(entry.path().string());
            std::vector<uint8_t> bytes = readFileBytes(entry.path());
            GiflibPicture picture = decodeWithGiflib(bytes);
            ASSERT_TRUE(picture.ok);
            ScratchRun run("corpus");
            run.run({fs::absolute(entry.path()).string()},
                    "idle\ncapture shown.png\nkey SPACE\nidle\n", {{"VISTREL_ROOT", "/"}});
            ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
            EXPECT_EQ(screenDifference(readPngCapture(run / "shown.png"),
                                       expectedScreen(picture, 16, OracleAdapter::Vga)),
                      "");
            ++shown;
        }
    }
    EXPECT_GT(shown, 0);
}

// The same pictures on both roads, straight onto the screen and through the
// buffer after another decode, as giflib decodes them.
TEST(Corpus, EachPictureShownAlikeOnBothRoads) {
    fs::path corpus = VISTREL_CORPUS;
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    for (const char* folder : {"real", "suite"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(corpus / folder)) {
            if (entry.path().extension() != ".gif")
                continue;
            SCOPED_TRACE(entry.path().string());
            GiflibPicture picture = decodeWithGiflib(readFileBytes(entry.path()));
            ASSERT_TRUE(picture.ok);
            ScratchRun run("corpus_roads");
            // read where it lies, under the name the slide file gives it
            fs::create_symlink(fs::absolute(entry.path()), run / "PIC.GIF");
            showOnBothRoads(run);
            ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
            ExpectedScreen expected = expectedScreen(picture, 0, OracleAdapter::Vga);
            EXPECT_EQ(screenDifference(readPngCapture(run / "direct.png"), expected), "");
            EXPECT_EQ(screenDifference(readPngCapture(run / "buffered.png"), expected), "");
        }
    }
}

} // namespace
