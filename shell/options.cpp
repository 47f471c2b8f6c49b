// Command-line options: the display mode, and the VEGA detection when the
// command line names no mode at all.
#include "shell/options.h"

#include "platform/system_services.h"
#include "raster/presentation.h"
#include "shell/settings.h"

namespace {

struct OptionEntry {
    // the option letter, upper case
    char letter;
    // displayMode it selects
    DisplayMode mode;
};

// BIOS modes of the 640 x 480 cards and the EGA.
constexpr DisplayMode EgaMode16 = 16;
constexpr DisplayMode VgaMode18 = 18;
constexpr DisplayMode TsengMode37 = 37;
constexpr DisplayMode AheadMode38 = 38;
constexpr DisplayMode GenoaMode115 = 115;

constexpr OptionEntry OptionTable[] = {
    {'A', AheadMode38},  {'E', EgaMode16},   {'F', NoExpansion},
    {'G', GenoaMode115}, {'T', TsengMode37}, {'V', VgaMode18},
};
// the option whose digits give the mode
constexpr char DecimalModeLetter = 'M';

bool isOptionPrefix(char c) {
    return c == '-' || c == '/';
}

char upperCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The C library's decimal conversion, kept to its low 8 bits. Accumulating in
// unsigned arithmetic keeps any number of digits defined and leaves the low
// byte what a wrapping 16-bit conversion would give.
DisplayMode decimalMode(const char* text) {
    while (isWhiteSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    unsigned value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + unsigned(*text - '0');
    if (negative)
        value = 0u - value;
    return static_cast<DisplayMode>(value & 0xFFu);
}

void detectVegaWhenNoOption(bool optionSeen) {
    if (!optionSeen && detectVega() != 0)
        settings.displayMode = VegaMode480;
}

} // namespace

const char* parseOptions(int argc, char** argv) {
    bool optionSeen = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!isOptionPrefix(argument[0])) {
            detectVegaWhenNoOption(optionSeen);
            return argument;
        }
        char letter = upperCase(argument[1]);
        bool known = false;
        if (letter == DecimalModeLetter) {
            settings.displayMode = decimalMode(argument + 2);
            known = true;
        }
        for (const OptionEntry& entry : OptionTable) {
            if (letter != '\0' && entry.letter == letter) {
                settings.displayMode = entry.mode;
                known = true;
            }
        }
        if (!known) {
            writeText("Unrecognized option ");
            writeLine(argument);
            exitProgram(1);
        }
        optionSeen = true;
    }
    detectVegaWhenNoOption(optionSeen);
    return nullptr;
}
