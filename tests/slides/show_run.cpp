// Whole-program runs of picture sequences and slide shows, watched through captures.
#include "show_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

std::vector<uint8_t> noisyPicture(Rgb colour, uint16_t height) {
    GifDescription description;
    description.width = 640;
    description.height = height;
    std::mt19937 random(20261220);
    description.globalTable = {colour.red, colour.green, colour.blue};
    for (int i = 1; i < 256; ++i) {
        for (int channel = 0; channel < 3; ++channel) {
            description.globalTable.push_back(static_cast<uint8_t>(random() & 0xFF));
        }
    }
    GifImageDescription image;
    image.width = description.width;
    image.height = description.height;
    image.pixels.resize(size_t{description.width} * description.height);
    for (uint8_t& pixel : image.pixels) {
        pixel = static_cast<uint8_t>(random() & 0xFF);
    }
    description.images.push_back(image);
    return encodeGif(description);
}

ShowWatch watchShow(const fs::path& dir, const std::vector<std::string>& args,
                    const std::string& prologue, int count, int stepTicks,
                    const std::string& epilogue) {
    std::ostringstream script;
    script << prologue << "\n";
    for (int i = 0; i < count; ++i) {
        script << "wait " << stepTicks << "\ncapture frame" << i << ".json\n";
    }
    script << epilogue << "\n";
    ShowWatch watch;
    watch.result = runHeadless(dir, args, script.str());
    for (int i = 0; i < count; ++i) {
        const fs::path file = dir / ("frame" + std::to_string(i) + ".json");
        if (fs::exists(file)) {
            watch.frames.push_back(readJsonCapture(file));
            fs::remove(file);
        }
    }
    return watch;
}

int shownColour(const TextCapture& frame) {
    return frame.mode == 2 ? TextScreenShown : frame.palette[0];
}

int64_t firstTickShowing(const std::vector<TextCapture>& frames, int colour) {
    for (const TextCapture& frame : frames) {
        if (shownColour(frame) == colour) {
            return frame.tick;
        }
    }
    return -1;
}

std::vector<int> colourRuns(const std::vector<TextCapture>& frames) {
    std::vector<int> runs;
    for (const TextCapture& frame : frames) {
        const int colour = shownColour(frame);
        if (runs.empty() || runs.back() != colour) {
            runs.push_back(colour);
        }
    }
    return runs;
}

void expectScreens(const fs::path& dir, const std::vector<std::string>& args,
                   const std::string& prologue, const std::vector<ScreenCheck>& checks,
                   const std::string& epilogue) {
    std::string script = prologue + "\n";
    for (size_t i = 0; i < checks.size(); ++i) {
        script += "wait " + std::to_string(checks[i].waitTicks) + "\ncapture check" +
                  std::to_string(i) + ".json\n";
        if (*checks[i].keyAfter != '\0') {
            script += std::string("key ") + checks[i].keyAfter + "\n";
        }
    }
    script += epilogue + "\n";
    const HeadlessResult result = runHeadless(dir, args, script);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    for (size_t i = 0; i < checks.size(); ++i) {
        const fs::path file = dir / ("check" + std::to_string(i) + ".json");
        ASSERT_TRUE(fs::exists(file)) << "check " << i;
        const TextCapture frame = readJsonCapture(file);
        fs::remove(file);
        EXPECT_EQ(shownColour(frame), checks[i].colour) << "check " << i;
        if (checks[i].colour == TextScreenShown) {
            EXPECT_EQ(frame.rowBytes(0).rfind(checks[i].message, 0), 0u)
                << "check " << i << ": " << frame.rowBytes(0);
        }
    }
}

int rowHolding(const TextCapture& frame, const std::string& text) {
    for (int row = 0; row < 25; ++row) {
        if (frame.rowBytes(row).find(text) != std::string::npos) {
            return row;
        }
    }
    return -1;
}

ScratchDir::ScratchDir(const std::string& tag) : path(makeScratchDirectory(tag)) {}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void ScratchDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    fs::create_directories((path / name).parent_path());
    writeFileBytes(path / name, bytes);
}

void ScratchDir::writeText(const std::string& name, const std::string& text) const {
    write(name, std::vector<uint8_t>(text.begin(), text.end()));
}
