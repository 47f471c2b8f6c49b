// Decode messages on the text screen, the return to text mode, and the exit
// notice: the one normal way out of the program.
#include "viewer/error_report.h"

#include "platform/system_services.h"
#include "raster/scrolling.h"
#include "viewer/keys.h"
#include "viewer/settings.h"

namespace {

// a message starting with this was produced before anything was drawn
constexpr char NothingDrawnMark = '+';

struct NoticeLine {
    // text row 0-9
    int row;
    // the line, centred by its own leading blanks
    const char* text;
};

constexpr NoticeLine ExitNotice[] = {
    {0, "              The Graphics Interchange Format and its name GIF are"},
    {1, "       trademarks of their owner, used here only to name the file format."},
    {3, "                                  Vistrel V2.0"},
    {4, "         A full-screen viewer of GIF pictures for EGA and VGA displays"},
    {6, "          Vistrel reads picture files and never writes or changes one."},
    {7, "         Tall pictures scroll with the shift keys; ESC leaves the list."},
    {8, "          It may be used and passed on freely, unchanged and complete."},
    {9, "              Thank you for looking at your pictures with Vistrel."},
};

// The notice ends on row 9; one more line end takes the cursor to row 11,
// so the DOS prompt comes back below the notice.
constexpr int LastNoticeRow = 9;
constexpr int PromptRow = 11;

} // namespace

int reportDecodeError(DecodeResult result, const char* name, bool force) {
    if (result == nullptr)
        return 0;
    // Without the mark the picture is at least partly on screen: the caller
    // lets the user look at it first and asks again, forced.
    if (result[0] != NothingDrawnMark && !force)
        return 0;
    if (result[0] == NothingDrawnMark)
        ++result;
    enterTextMode();
    if (name != nullptr) {
        writeText(name);
        writeText(":  ");
    }
    writeLine(result);
    if (isEscapeKey(readKey()))
        exitWithNotice();
    return -1;
}

void viewThenReport(DecodeResult result, const char* name) {
    if (reportDecodeError(result, name, NotForced) == 0) {
        scrollStep(ScrollUntilKey);
        readKey();
        reportDecodeError(result, name, Forced);
    }
}

void enterTextMode() {
    setVideoMode(TextMode);
    settings.decodeFlags = FlagsAfterTextMode;
}

void exitWithNotice() {
    setVideoMode(TextMode);
    // Written through standard output rather than straight into text memory:
    // the cells and the cursor end as they would (a cleared screen is light
    // grey already), and a Linux terminal gets the notice's lines instead of
    // a run of empty ones.
    int row = 0;
    for (const NoticeLine& line : ExitNotice) {
        for (; row < line.row; ++row)
            writeLine("");
        writeLine(line.text);
        ++row;
    }
    for (row = LastNoticeRow + 1; row < PromptRow; ++row)
        writeLine("");
    exitProgram(0);
}
