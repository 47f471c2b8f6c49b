// Selecting files in the order they are to be shown, the decode ahead of the
// first selection, and viewing.
#include "selection/selecting.h"

#include "gif/decoder.h"
#include "platform/system_services.h"
#include "selection/catalogue.h"
#include "selection/commands.h"
#include "selection/list_screen.h"
#include "viewer/error_report.h"
#include "viewer/settings.h"

bool selectionStarted = false;
uint16_t selectionCounter;
bool showRequested = false;

namespace {

constexpr uint16_t HighestOrder = 254;
constexpr uint16_t ScreenDecodeMask = ForceMode;
constexpr uint16_t LaterBufferedDecode = ToBuffer;
// What the decoder itself answers when its first read fails: a file that
// vanished since the list was built reads like one that is not a GIF file.
constexpr DecodeResult UnreadableFile = NotAGifFileText;

// Indexes of the selected entries while they are numbered again; reserved
// once, like the catalogue itself.
int16_t renumbering[CatalogueCapacity];

bool isFirstSelection(const FileEntry& entry) {
    return entry.state == AheadDecoding || entry.state == AheadReady;
}

// Rank for renumbering: the first selection before all others, then the
// selection numbers as they stand.
int selectionRank(const FileEntry& entry) {
    return isFirstSelection(entry) ? 0 : entry.order;
}

// Selection numbers are one byte and re-selections use them up. When the next
// would pass 254, the selected entries are numbered again 1..k in their
// current selection order, so every selection stays shown in order; returns
// the new count k.
uint16_t compactSelectionNumbers() {
    int selected = 0;
    for (int i = 0; i < catalogueCount; ++i) {
        if (catalogueEntries[i].order == NoSelectionNumber)
            continue;
        // Insertion by rank, later indexes after earlier ones of equal rank.
        int place = selected;
        int rank = selectionRank(catalogueEntries[i]);
        while (place > 0 && selectionRank(catalogueEntries[renumbering[place - 1]]) > rank) {
            renumbering[place] = renumbering[place - 1];
            --place;
        }
        renumbering[place] = static_cast<int16_t>(i);
        ++selected;
    }
    for (int k = 0; k < selected; ++k)
        catalogueEntries[renumbering[k]].order = static_cast<uint8_t>(k + 1);
    return static_cast<uint16_t>(selected);
}

bool otherSelectionsRemain(int firstIndex) {
    for (int i = 0; i < catalogueCount; ++i)
        if (i != firstIndex && catalogueEntries[i].order != NoSelectionNumber)
            return true;
    return false;
}

// The number for a new selection, or 0 when all 254 are held by entries that
// are selected at the same time and a further selection cannot be ordered.
uint8_t nextSelectionNumber() {
    if (selectionCounter >= HighestOrder) {
        selectionCounter = compactSelectionNumbers();
        if (selectionCounter >= HighestOrder)
            return 0;
    }
    ++selectionCounter;
    return static_cast<uint8_t>(selectionCounter & 0xFF);
}

// Opens and decodes a file; a file that cannot be opened is not handed to
// the decoder at all.
DecodeResult decodeFile(const char* path, uint8_t flags) {
    DosHandle handle = openFile(path);
    if (handle == NoHandle)
        return UnreadableFile;
    DecodeResult result = decodePicture(handle, flags, pollDuringDecode);
    closeFile(handle);
    return result;
}

} // namespace

void toggleSelection() {
    FileEntry& entry = catalogueEntries[cursorIndex];
    if (!selectionStarted) {
        entry.state = AheadDecoding;
        entry.order = nextSelectionNumber();
        // Files marked while a picture was viewed from the list are still
        // selected and may hold the same numbers; the picture sequence counts
        // on the file decoded ahead coming first, so they follow it.
        if (otherSelectionsRemain(cursorIndex))
            selectionCounter = compactSelectionNumbers();
        selectionStarted = true;
        drawStatusLine();
        paintCursorBar(true);
        decodeAhead();
        return;
    }
    if (isFirstSelection(entry))
        return;
    if (entry.order != NoSelectionNumber) {
        entry.state = Unselected;
        entry.order = NoSelectionNumber;
    } else {
        uint8_t number = nextSelectionNumber();
        if (number == 0)
            return;
        entry.state = Selected;
        entry.order = number;
    }
    drawStatusLine();
    paintCursorBar(true);
}

void decodeAhead() {
    // A nested F9 during the decode would overwrite entryPath's buffer before
    // the message shows the name.
    char path[EntryPathCapacity];
    copyEntryPath(cursorIndex, path);
    // The decoder polls the selection step at every refill; with selectionActive
    // set, those nested steps keep the whole list usable meanwhile.
    lastDecodeResult = decodeFile(path, static_cast<uint8_t>(settings.decodeFlags));
    settings.decodeFlags = LaterBufferedDecode;
    markAheadReady();
}

void markAheadReady() {
    int index = 0;
    while (index < catalogueCount && catalogueEntries[index].state != AheadDecoding)
        ++index;
    if (index == catalogueCount)
        return;
    FileEntry& entry = catalogueEntries[index];
    entry.state = AheadReady;
    if (index < firstVisible)
        return;
    int offset = index - firstVisible;
    int column = offset / RowsPerColumn;
    if (column >= layoutColumns)
        return;
    int row = offset - RowsPerColumn * column + 1;
    // Written as wide as its slot: with one column that is the whole row,
    // the same cells the cursor bar colours.
    int slotWidth = TextColumns / layoutColumns;
    formatEntry(entry, slotWidth, column * slotWidth, row);
    if (cursorRow == row && cursorColumn == column) {
        paintCursorBar(true);
        drawStatusLine();
    }
}

StepResult viewFiles() {
    if (selectionStarted) {
        showRequested = true;
        return ShowSelection;
    }
    selectionStarted = true;
    char path[EntryPathCapacity];
    copyEntryPath(cursorIndex, path);
    lastDecodeResult =
        decodeFile(path, static_cast<uint8_t>(settings.decodeFlags & ScreenDecodeMask));
    viewThenReport(lastDecodeResult, path);
    selectionStarted = false;
    return PictureShown;
}
