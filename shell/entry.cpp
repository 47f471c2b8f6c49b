// The DOS program's main: options, the two large buffers, and the three roads
// (slide file, one named picture, the selection screen's passes).
#include "shell/entry.h"

#include "colour/dither.h"
#include "gif/decoder.h"
#include "gif/input_reader.h"
#include "platform/system_services.h"
#include "raster/image_output.h"
#include "raster/presentation.h"
#include "selection/catalogue.h"
#include "selection/commands.h"
#include "selection/list_screen.h"
#include "selection/selecting.h"
#include "selection/sort.h"
#include "shell/options.h"
#include "slides/sequence.h"
#include "slides/slide_file.h"
#include "viewer/error_report.h"
#include "viewer/file_pattern.h"
#include "viewer/settings.h"

namespace {

// the compressed list layout has at most this many columns
constexpr int16_t MostListColumns = 8;
// room for the resolved command-line path
constexpr int PathBytes = 100;

char commandPath[PathBytes];

[[noreturn]] void showSinglePicture() {
    // The open's outcome is deliberately not checked: a failed open makes the
    // decoder's first read fail, which it reports as "+Not a GIF File".
    DosHandle handle = openFile(commandPath);
    DecodeResult result = decodePicture(handle, ForceMode, pollDuringDecode);
    closeFile(handle);
    viewThenReport(result, commandPath);
    exitWithNotice();
}

[[noreturn]] void runSelectionPasses() {
    catalogueCount = buildCatalogue(commandPath);
    // The files may have gone between the resolution and the search: an
    // empty list has no columns to lay out, so it ends as no match does.
    if (catalogueCount == 0) {
        writeLine("No matching files");
        exitProgram(1);
    }
    listColumns = listColumnsFor(catalogueCount);
    for (;;) {
        setCursor(0, HiddenCursorRow);
        firstVisible = 0;
        cursorRow = 1;
        cursorColumn = 0;
        cursorIndex = 0;
        selectionStarted = false;
        selectionCounter = 0;
        selectionActive = false;
        showRequested = false;
        layoutColumns = listColumns;
        sortCatalogue(ByName);
        selectionActive = true;
        StepResult step = Continue;
        do {
            step = selectionStep();
        } while (step == Continue);
        selectionActive = false;
        if (step == ShowSelection)
            showSelectedPictures();
        enterTextMode();
    }
}

} // namespace

int16_t listColumnsFor(int16_t count) {
    int columns = (count + RowsPerColumn - 1) / RowsPerColumn;
    return static_cast<int16_t>(columns < MostListColumns ? columns : MostListColumns);
}

int reserveBuffers(DisplayMode mode) {
    setRasterDisplayMode(mode);
    if (!reserveInputBuffer())
        return -1;
    if (!reserveImageBuffer())
        return -1;
    initPatternTable();
    return 0;
}

void runVistrel(int argc, char** argv) {
    const char* fileArgument = parseOptions(argc, argv);
    if (reserveBuffers(settings.displayMode) != 0) {
        writeLine("Insufficient memory to run Vistrel");
        exitProgram(1);
    }
    enterTextMode();
    if (fileArgument != nullptr && fileArgument[0] == '@')
        runSlideFile(fileArgument);
    int found = resolveFilePattern(fileArgument, directoryPrefix, commandPath, ".gif");
    if (found == ResolvedNothing) {
        writeLine("No matching files");
        exitProgram(1);
    }
    if (found == ResolvedOneFile)
        showSinglePicture();
    runSelectionPasses();
}
