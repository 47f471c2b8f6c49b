// parseOptions on the options that it accepts; a refused option ends the
// process and is tested through the whole program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/power_on.h"
#include "shell/options.h"
#include "viewer/settings.h"

namespace {

struct OptionCase {
    // VISTREL_ADAPTER of the run
    const char* adapter;
    // arguments after the program name
    std::vector<std::string> arguments;
    DisplayMode mode;
    // index into arguments of the file argument returned, -1 for none
    int fileArgument;
};

// clang-format off
const OptionCase OptionCases[] = {
    {"vga", {}, 16, -1},
    {"vga", {"PIC"}, 16, 0},
    {"vga", {"-a"}, 38, -1},
    {"vga", {"-e"}, 16, -1},
    {"vga", {"-f"}, 0, -1},
    {"vga", {"-g"}, 115, -1},
    {"vga", {"-t"}, 37, -1},
    {"vga", {"-v"}, 18, -1},
    {"vga", {"-vga", "PIC"}, 18, 1},
    {"vga", {"/V"}, 18, -1},
    {"vga", {"/t"}, 37, -1},
    {"vga", {"-m"}, 0, -1},
    {"vga", {"-mode"}, 0, -1},
    {"vga", {"-m18"}, 18, -1},
    {"vga", {"-M300"}, 44, -1},
    {"vga", {"-m-1"}, 255, -1},
    {"vga", {"-m  +37x"}, 37, -1},
    // the low byte of any number of digits, as a wrapping conversion leaves it
    {"vga", {"-m18446744073709551653"}, 37, -1},
    {"vga", {"-v", "-t"}, 37, -1},
    {"vga", {"-t", "-v", "A.GIF", "B.GIF"}, 18, 2},
    {"vga", {"PIC", "-bogus"}, 16, 0},
    {"vga", {"", "PIC"}, 16, 0},
    {"vega", {}, 255, -1},
    {"vega", {"PIC"}, 255, 0},
    {"vega", {"PIC", "-v"}, 255, 0},
    {"vega", {"-e", "PIC"}, 16, 1},
    {"vega", {"-v", "PIC"}, 18, 1},
    {"ega", {}, 16, -1},
};
// clang-format on

TEST(ParseOptions, SetsTheDisplayModeAndReturnsTheFileArgument) {
    for (const OptionCase& row : OptionCases) {
        setenv("VISTREL_ADAPTER", row.adapter, 1);
        powerOnPc();
        settings.displayMode = 16;
        std::vector<std::string> words = {"VISTREL"};
        words.insert(words.end(), row.arguments.begin(), row.arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        const char* file = parseOptions(static_cast<int>(words.size()), argv.data());

        std::string label = std::string(row.adapter) + ":";
        for (const std::string& word : row.arguments)
            label += " [" + word + "]";
        EXPECT_EQ(int(settings.displayMode), int(row.mode)) << label;
        if (row.fileArgument < 0)
            EXPECT_EQ(file, nullptr) << label;
        else
            EXPECT_EQ(file, argv[size_t(row.fileArgument) + 1]) << label;
    }
    unsetenv("VISTREL_ADAPTER");
    settings.displayMode = 16;
}

} // namespace
