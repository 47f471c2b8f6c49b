// The file catalogue and its sort orders.
#pragma once

#include <cstdint>

enum EntryState : uint8_t { Unselected = 0, AheadDecoding = 1, Selected = 2, AheadReady = 3 };
// FileEntry::order of an entry that holds no selection number (its state is
// then Unselected).
constexpr uint8_t NoSelectionNumber = 255;

struct FileEntry {
    // the name as the directory search returns it: 8.3, NUL-ended, no directory part
    char name[13] = {};
    // the part of name before the extension, up to 8 characters
    char baseName[9] = {};
    // the extension with its dot, up to 4 characters; empty without one
    char extension[5] = {};
    // file size in bytes, 0 to 2^31 - 1
    int32_t size = 0;
    // DOS packed date: bits 15-9 year - 1980, 8-5 month 1-12, 4-0 day 1-31
    uint16_t date = 0;
    // DOS packed time: bits 15-11 hours 0-23, 10-5 minutes, 4-0 seconds / 2
    uint16_t time = 0;
    // selection mark, which also picks the entry's colour on the list
    EntryState state = Unselected;
    // selection number 1-254 in the order of selection, 255 not selected
    uint8_t order = NoSelectionNumber;
};

constexpr int CatalogueCapacity = 880;
extern FileEntry catalogueEntries[CatalogueCapacity];

// Fills the catalogue from a directory search for the pattern; 0-880 entries.
int16_t buildCatalogue(const char* pattern);
// Room for entryPath's text: a prefix of at most 79 characters, a name of at
// most 12, the NUL.
constexpr int EntryPathCapacity = 80 + 13;
// directoryPrefix followed by the entry's name, in a process-wide buffer
const char* entryPath(int index);
// The same path copied into destination (EntryPathCapacity bytes), for a
// caller that must keep it while other code may call entryPath.
void copyEntryPath(int index, char* destination);
