// The file catalogue and its sort orders.
#pragma once

#include <cstdint>

enum EntryState : uint8_t { Unselected = 0, AheadDecoding = 1, Selected = 2, AheadReady = 3 };
enum SortOrder : uint8_t { BySize, ByDateTime, ByName, ByExtension };

struct FileEntry {
    char name[13] = {};
    char baseName[9] = {};
    char extension[5] = {};
    int32_t size = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    EntryState state = Unselected;
    // selection number 1-254, 255 not selected
    uint8_t order = 255;
};

constexpr int CatalogueCapacity = 880;
extern FileEntry catalogueEntries[CatalogueCapacity];

int16_t buildCatalogue(const char* pattern);
void sortEntries(SortOrder order);
// directoryPrefix followed by the entry's name, in a process-wide buffer
const char* entryPath(int index);
