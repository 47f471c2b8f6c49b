// Slide files: a text file of pictures, patterns, directories and options,
// played from top to bottom and over again until ESC or an end option.
#include "slides/slide_file.h"

#include <cstdlib>
#include <cstring>

#include "gif/decoder.h"
#include "platform/system_services.h"
#include "raster/presentation.h"
#include "selection/commands.h"
#include "slides/sequence.h"
#include "viewer/error_report.h"
#include "viewer/file_pattern.h"
#include "viewer/keys.h"
#include "viewer/settings.h"

uint16_t slideCounter = 0;
uint16_t slideFlags = ForceMode;

namespace {

constexpr const char* TokenSeparators = " \t\r\n,";
// fgets limit of a slide-file line: 79 characters and the NUL.
constexpr int LineLimit = 80;
constexpr size_t LineCapacity = 102;
constexpr size_t PathCapacity = 100;
constexpr size_t FoundPathCapacity = 102;
// find-first attribute: ordinary files only.
constexpr uint8_t OrdinaryFiles = 0;

// Steps of slideCounter.
constexpr uint16_t NoPictureYet = 0;
constexpr uint16_t FirstPictureDrawn = 1;
constexpr uint16_t ShowRunning = 2;

// Option letters after '-'.
constexpr char DelayOption = 'd';
constexpr char QuitOption = 'q';
constexpr char ExitOption = 'x';
constexpr char EndOption = 'e';

[[noreturn]] void cannotOpen(const char* path) {
    writeText("Cannot open slide file ");
    writeLine(path);
    exitProgram(1);
}

void runOption(const char* token) {
    switch (token[1]) {
    case DelayOption:
        settings.delaySeconds = slideDelaySeconds(token + 2);
        break;
    case QuitOption:
    case ExitOption:
    case EndOption:
        slideStep(nullptr);
        exitWithNotice();
    default:
        // Other letters, upper case ones included, and a lone '-' are ignored.
        break;
    }
}

// Every file of the pattern, in the order the directory search gives them.
void showPattern(const char* pattern) {
    static FindRecord record;
    static char foundPath[FoundPathCapacity];
    for (int found = findFirst(pattern, OrdinaryFiles, &record); found == 0;
         found = findNext(&record)) {
        std::strncpy(foundPath, directoryPrefix, FoundPathCapacity - 1);
        const size_t used = std::strlen(foundPath);
        std::strncpy(foundPath + used, record.name, FoundPathCapacity - 1 - used);
        slideStep(foundPath);
    }
}

// ESC ends the show; any other key waiting is thrown away, as at the end of
// a pass.
void answerEscape() {
    if (keyReady() != 0 && isEscapeKey(readKey())) {
        exitWithNotice();
    }
}

} // namespace

char* firstSlideToken(char* line) {
    char* start = line + std::strspn(line, TokenSeparators);
    if (*start == '\0') {
        return nullptr;
    }
    start[std::strcspn(start, TokenSeparators)] = '\0';
    return start;
}

int16_t slideDelaySeconds(const char* number) {
    // strtol takes the same sign and digits atoi would, and says when the
    // number overflows; a 16-bit atoi would wrap -d99999 into manual mode.
    const long value = std::strtol(number, nullptr, 10);
    if (value > INT16_MAX) {
        return INT16_MAX;
    }
    if (value < INT16_MIN) {
        return INT16_MIN;
    }
    return static_cast<int16_t>(value);
}

void slideStep(const char* path) {
    switch (slideCounter) {
    case NoPictureYet:
        slideCounter = FirstPictureDrawn;
        break;
    case FirstPictureDrawn:
        slideCounter = ShowRunning;
        waitBetweenPictures(true);
        // The first picture was meant to be drawn straight onto the screen;
        // when nothing of it could be, say why now, without a name, as the
        // later steps do, before the next picture is decoded and presented.
        if (reportDecodeError(lastDecodeResult, nullptr, NotForced) != 0) {
            slideFlags = FlagsAfterTextMode;
        }
        break;
    default:
        if (reportDecodeError(lastDecodeResult, nullptr, NotForced) != 0) {
            slideFlags = FlagsAfterTextMode;
        } else {
            showBufferedPicture();
        }
        break;
    }
    if (path != nullptr) {
        const DosHandle handle = openFile(path);
        lastDecodeResult =
            decodePicture(handle, static_cast<uint8_t>(slideFlags), pollDuringDecode);
        closeFile(handle);
    }
    slideFlags = ToBuffer;
    if (slideCounter != FirstPictureDrawn && waitBetweenPictures(false)) {
        exitWithNotice();
    }
}

void runSlideFile(const char* argument) {
    static char slidePath[PathCapacity];
    static char slideDirectory[PathCapacity];
    static char line[LineCapacity];
    static char picturePath[PathCapacity];

    if (resolveFilePattern(argument + 1, slideDirectory, slidePath, ".sld") != ResolvedOneFile) {
        cannotOpen(slidePath);
    }
    const TextStream stream = openTextStream(slidePath);
    if (stream == NoStream) {
        cannotOpen(slidePath);
    }
    for (;;) {
        if (!readTextLine(stream, line, LineLimit)) {
            answerEscape();
            rewindTextStream(stream);
            continue;
        }
        const char* token = firstSlideToken(line);
        if (token == nullptr) {
            continue;
        }
        if (token[0] == '-') {
            runOption(token);
            continue;
        }
        switch (resolveFilePattern(token, directoryPrefix, picturePath, ".gif")) {
        case ResolvedOneFile:
            slideStep(picturePath);
            break;
        case ResolvedPattern:
            showPattern(picturePath);
            break;
        case ResolvedNothing:
        default:
            // A line that matches nothing is skipped without a word; each
            // cost a search (and one in \gif\), so a file of thousands of
            // them answers ESC after the line, not at the end of its pass.
            answerEscape();
            break;
        }
    }
}
