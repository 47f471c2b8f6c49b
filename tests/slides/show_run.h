// Whole-program runs of picture sequences and slide shows under the headless
// host, watched through JSON captures taken at regular ticks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/gif_fixtures.h"
#include "support/headless_run.h"

// EGA values of the colours the fixtures are painted in.
constexpr int EgaRed = 36;
constexpr int EgaGreen = 18;
constexpr int EgaBlue = 9;
constexpr int EgaYellow = 54;
constexpr int EgaWhite = 63;
// shownColour of a text screen.
constexpr int TextScreenShown = -1;

// A 640 x height picture of noise over 256 colours whose first colour (and
// background) is the given one: slow to decode, recognised by register 0.
std::vector<uint8_t> noisyPicture(Rgb colour, uint16_t height);

struct ShowWatch {
    HeadlessResult result;
    std::vector<TextCapture> frames;
};

// Runs the program in dir with args: the script lines of prologue, then a
// JSON capture after each of count waits of stepTicks, then epilogue.
ShowWatch watchShow(const std::filesystem::path& dir, const std::vector<std::string>& args,
                    const std::string& prologue, int count, int stepTicks,
                    const std::string& epilogue = "");

// The EGA colour in register 0 of a graphics screen, TextScreenShown for text.
int shownColour(const TextCapture& frame);
// Tick of the first frame showing colour, or -1.
int64_t firstTickShowing(const std::vector<TextCapture>& frames, int colour);
// The colours shown, each run of equal frames once.
std::vector<int> colourRuns(const std::vector<TextCapture>& frames);
// One look at the screen in a scripted run: after waitTicks, the colour shown
// (TextScreenShown: a message whose row 0 begins with message), then a key.
struct ScreenCheck {
    int waitTicks = 0;
    int colour = TextScreenShown;
    const char* message = "";
    const char* keyAfter = "";
};
// Runs the program with the prologue, the checks and the epilogue, and
// expects every check to hold and the run to end with exit code 0.
void expectScreens(const std::filesystem::path& dir, const std::vector<std::string>& args,
                   const std::string& prologue, const std::vector<ScreenCheck>& checks,
                   const std::string& epilogue);

// Row of the text screen holding text, or -1.
int rowHolding(const TextCapture& frame, const std::string& text);

// A scratch directory removed when the test ends.
struct ScratchDir {
    explicit ScratchDir(const std::string& tag);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::filesystem::path path;
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void writeText(const std::string& name, const std::string& text) const;
};
