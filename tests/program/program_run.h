// Helpers of the whole-program tests: fixture pictures from a short
// description, one run of the program in a scratch directory, and checks of
// the captured screens against the oracle and the exit notice.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/gif_fixtures.h"
#include "support/headless_run.h"
#include "support/screen_oracle.h"

namespace program_test {

namespace fs = std::filesystem;

// A picture of width x height whose first image fills the screen with a
// pattern over colourCount global colours (more than 16 distinct EGA colours
// when colourCount is large), a background index that is not 0, and a second,
// interlaced image with a local table of 8 colours over part of the first.
// colourCount 0 leaves the global table out: the first image is drawn in the
// decoder's default black and white.
inline GifDescription layeredPicture(uint16_t width, uint16_t height, int colourCount) {
    GifDescription gif;
    gif.width = width;
    gif.height = height;
    for (int i = 0; i < colourCount; ++i) {
        gif.globalTable.push_back(uint8_t(i * 53 % 256));
        gif.globalTable.push_back(uint8_t(i * 101 % 256));
        gif.globalTable.push_back(uint8_t(255 - i * 29 % 256));
    }
    gif.backgroundIndex = 3;
    GifImageDescription first;
    first.width = width;
    first.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            first.pixels.push_back(uint8_t((x / 7 + (y / 5) * 3) % std::max(colourCount, 2)));
    gif.images.push_back(first);

    GifImageDescription second;
    second.left = uint16_t(width / 5);
    second.top = uint16_t(height / 6);
    second.width = uint16_t(width / 3);
    second.height = uint16_t(height / 3);
    second.interlaced = true;
    second.localTable = {0,   0,   0, 255, 0,  0,  0,   255, 0,   0,  0,  255,
                         200, 200, 0, 0,   90, 90, 250, 250, 250, 40, 40, 40};
    for (int y = 0; y < second.height; ++y)
        for (int x = 0; x < second.width; ++x)
            second.pixels.push_back(uint8_t((x / 3 + y) % 8));
    gif.images.push_back(second);
    return gif;
}

// The program's captures go here; removed when the run is destroyed.
struct ScratchRun {
    fs::path directory;
    HeadlessResult result;

    explicit ScratchRun(const std::string& tag) : directory(makeScratchDirectory(tag)) {}
    ~ScratchRun() { fs::remove_all(directory); }
    ScratchRun(const ScratchRun&) = delete;
    ScratchRun& operator=(const ScratchRun&) = delete;

    void run(const std::vector<std::string>& args, const std::string& script,
             const std::vector<std::pair<std::string, std::string>>& env = {}) {
        std::vector<std::pair<std::string, std::string>> all = {
            {"VISTREL_ROOT", directory.string()}};
        all.insert(all.end(), env.begin(), env.end());
        result = runHeadless(directory, args, script, all);
    }
    fs::path operator/(const std::string& name) const { return directory / name; }
};

// The first pixel that differs, or an empty text when the screens agree.
inline std::string screenDifference(const PictureCapture& shown, const ExpectedScreen& expected) {
    if (shown.width != expected.width || shown.height != expected.height)
        return "size " + std::to_string(shown.width) + " x " + std::to_string(shown.height) +
               ", expected " + std::to_string(expected.width) + " x " +
               std::to_string(expected.height);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, expected %06X", x, y,
                              shown.pixel(x, y), expected.pixel(x, y));
                return text;
            }
    return {};
}

// The picture in run / "PIC.GIF" shown on both roads with display mode 0
// (nothing doubled or dithered, so both show it alike): as the first picture
// of a manual slide show straight onto the screen (direct.png), then again as
// its second picture, decoded into the buffer after the first and presented
// (buffered.png). A fresh process shows it first; the second decode follows
// the first.
inline void showOnBothRoads(ScratchRun& run) {
    std::ofstream(run / "SHOW.SLD") << "-d-1\r\nPIC.GIF\r\nPIC.GIF\r\n";
    run.run({"-f", "@show"}, "idle\ncapture direct.png\nkey SPACE\nidle\ncapture buffered.png\n"
                             "key ESC\n");
}

inline std::string trimmedRow(const TextCapture& capture, int row) {
    std::string line = capture.rowBytes(row);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// The exit notice: eight light grey lines on rows 0-1, 3-4 and 6-9, the
// name and version on row 3, the prompt below on row 11.
inline void expectExitNotice(const TextCapture& capture) {
    EXPECT_EQ(capture.mode, 2);
    for (int row = 0; row < 25; ++row) {
        bool noticeRow = row <= 9 && row != 2 && row != 5;
        EXPECT_EQ(trimmedRow(capture, row).empty(), !noticeRow) << "row " << row;
        if (noticeRow) {
            std::string line = capture.rowBytes(row);
            size_t first = line.find_first_not_of(' ');
            size_t last = line.find_last_not_of(' ');
            // centred: the blanks on either side differ by at most one
            EXPECT_LE(std::abs(int(first) - int(79 - last)), 1) << "row " << row;
            for (size_t column = first; column <= last; ++column)
                EXPECT_EQ(capture.attributeAt(int(column), row), 7)
                    << "row " << row << " column " << column;
        }
    }
    EXPECT_NE(capture.rowBytes(3).find("Vistrel"), std::string::npos);
    EXPECT_NE(capture.rowBytes(3).find("V2.0"), std::string::npos);
    EXPECT_NE(capture.rowBytes(0).find("GIF"), std::string::npos);
    EXPECT_EQ(capture.cursorRow, 11);
    EXPECT_EQ(capture.cursorColumn, 0);
}

// A picture colour and the EGA value it lands on in palette register 0.
struct Colour {
    uint8_t red, green, blue;
    // the EGA value the picture's colour lands on in palette register 0
    int ega;
};
constexpr Colour Red = {255, 0, 0, 36};
constexpr Colour Green = {0, 255, 0, 18};
constexpr Colour Blue = {0, 0, 255, 9};
constexpr Colour Yellow = {255, 255, 0, 54};
constexpr Colour White = {255, 255, 255, 63};
constexpr Colour Cyan = {0, 255, 255, 27};
constexpr Colour Magenta = {255, 0, 255, 45};

// One colour over 400 x 100: never dithered, so its colour is in register 0.
inline std::vector<uint8_t> solid(const Colour& colour) {
    return solidPicture({colour.red, colour.green, colour.blue});
}

} // namespace program_test
