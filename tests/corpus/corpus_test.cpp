// Files written by the encoders people's pictures come from, checked against
// giflib's decode of the same bytes: every pixel index as the decoder's
// expansion hands it on, and every screen pixel of the whole program, shown
// as the single picture of the command line and on both roads. The encoder
// corpus is made at run time (make-encoder-corpus.sh, the encoder_corpus
// fixture of ctest); the public corpus beside the checkout is an extra.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gif/decoding.h"
#include "program/program_run.h"

using namespace program_test;

namespace {

struct Corpus {
    // the test's suffix
    const char* name;
    // true: under VISTREL_ENCODER_CORPUS, else under VISTREL_CORPUS
    bool made;
    // the corpus's folder of GIFs
    const char* folder;
};

const Corpus Corpora[] = {
    {"ImageMagick", true, "imagemagick"}, {"gifsicle", true, "gifsicle"},
    {"giflib", true, "giflib"},           {"Pillow", true, "pillow"},
    {"ffmpeg", true, "ffmpeg"},           {"PublicReal", false, "real"},
    {"PublicSuite", false, "suite"},
};

void PrintTo(const Corpus& corpus, std::ostream* out) {
    *out << corpus.name;
}

bool isGifName(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".gif";
}

class CorpusTest : public testing::TestWithParam<Corpus> {
  protected:
    // The corpus's files in name order; the test is skipped, saying why, when
    // the corpus is not there.
    std::vector<fs::path> files() {
        const Corpus& corpus = GetParam();
        const fs::path top = corpus.made ? VISTREL_ENCODER_CORPUS : VISTREL_CORPUS;
        std::vector<fs::path> found;
        if (corpus.made) {
            if (!fs::exists(top / "complete")) {
                ADD_FAILURE() << "no encoder corpus at " << top
                              << ": ctest makes it first (corpus.make_encoder_corpus)";
                return found;
            }
            if (std::ifstream missing(top / (std::string(corpus.folder) + ".missing")); missing) {
                skipReason.assign(std::istreambuf_iterator<char>(missing), {});
                return found;
            }
        } else if (!fs::is_directory(top / corpus.folder)) {
            skipReason = "no public corpus at " + top.string();
            return found;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(top / corpus.folder))
            if (entry.is_regular_file() && isGifName(entry.path()))
                found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        EXPECT_FALSE(found.empty()) << top / corpus.folder;
        return found;
    }
    std::string skipReason;
};

TEST_P(CorpusTest, EveryIndexAsGiflibDecodesIt) {
    const std::vector<fs::path> gifs = files();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
    prepareDecoder();
    for (const fs::path& file : gifs) {
        SCOPED_TRACE(file.string());
        expectSameAsGiflib(readFileBytes(file));
    }
}

TEST_P(CorpusTest, EachPictureShownAsGiflibDecodesIt) {
    const std::vector<fs::path> gifs = files();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
    for (const fs::path& file : gifs) {
        SCOPED_TRACE(file.string());
        GiflibPicture picture = decodeWithGiflib(readFileBytes(file));
        ASSERT_TRUE(picture.ok);
        ScratchRun run("corpus");
        run.run({fs::absolute(file).string()}, "idle\ncapture shown.png\nkey SPACE\nidle\n",
                {{"VISTREL_ROOT", "/"}});
        ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
        EXPECT_EQ(screenDifference(readPngCapture(run / "shown.png"),
                                   expectedScreen(picture, 16, OracleAdapter::Vga)),
                  "");
    }
}

// Straight onto the screen and through the buffer after another decode.
TEST_P(CorpusTest, EachPictureShownAlikeOnBothRoads) {
    const std::vector<fs::path> gifs = files();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
    for (const fs::path& file : gifs) {
        SCOPED_TRACE(file.string());
        GiflibPicture picture = decodeWithGiflib(readFileBytes(file));
        ASSERT_TRUE(picture.ok);
        ScratchRun run("corpus_roads");
        // read where it lies, under the name the slide file gives it
        fs::create_symlink(fs::absolute(file), run / "PIC.GIF");
        showOnBothRoads(run);
        ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
        ExpectedScreen expected = expectedScreen(picture, 0, OracleAdapter::Vga);
        EXPECT_EQ(screenDifference(readPngCapture(run / "direct.png"), expected), "");
        EXPECT_EQ(screenDifference(readPngCapture(run / "buffered.png"), expected), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Corpora, CorpusTest, testing::ValuesIn(Corpora),
                         [](const testing::TestParamInfo<Corpus>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
