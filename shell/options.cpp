// Command-line options: the display mode, and the VEGA detection when the
// command line names no mode at all.
#include "shell/options.h"

#include "platform/system_services.h"
#include "raster/presentation.h"
#include "viewer/decimal.h"
#include "viewer/settings.h"

namespace {

struct OptionEntry {
    // the option letter, upper case
    char letter;
    // displayMode it selects
    DisplayMode mode;
};

constexpr OptionEntry OptionTable[] = {
    {'A', AheadMode38},  {'E', EgaMode},     {'F', NoExpansion},
    {'G', GenoaMode115}, {'T', TsengMode37}, {'V', VgaMode18},
};
// the option whose digits give the mode
constexpr char DecimalModeLetter = 'M';

bool isOptionPrefix(char c) {
    return c == '-' || c == '/';
}

void detectVegaWhenNoOption(bool optionSeen) {
    if (!optionSeen && detectVega())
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
        char letter = asciiUpperCase(argument[1]);
        bool known = false;
        if (letter == DecimalModeLetter) {
            // the mode is the low byte of what the conversion gives
            settings.displayMode = static_cast<DisplayMode>(wrappingDecimal(argument + 2) & 0xFF);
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
