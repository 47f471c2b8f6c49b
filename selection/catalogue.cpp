// The file catalogue: one fixed array of entries filled from a directory search.
#include "selection/catalogue.h"

#include <cstring>

#include "platform/system_services.h"
#include "viewer/settings.h"

FileEntry catalogueEntries[CatalogueCapacity];

namespace {

// Search attribute 0: ordinary files only (read-only and archive included).
constexpr uint8_t OrdinaryFilesOnly = 0;
char pathBuffer[EntryPathCapacity];

// Splits an 8.3 name at its last dot the way a path split does: at most 8
// characters of name, at most 4 of extension with its dot.
void splitName(const char* name, FileEntry& entry) {
    const char* dot = std::strrchr(name, '.');
    size_t baseLength = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    if (baseLength > sizeof entry.baseName - 1)
        baseLength = sizeof entry.baseName - 1;
    std::memcpy(entry.baseName, name, baseLength);
    entry.baseName[baseLength] = '\0';
    entry.extension[0] = '\0';
    if (dot) {
        size_t extensionLength = std::strlen(dot);
        if (extensionLength > sizeof entry.extension - 1)
            extensionLength = sizeof entry.extension - 1;
        std::memcpy(entry.extension, dot, extensionLength);
        entry.extension[extensionLength] = '\0';
    }
}

} // namespace

int16_t buildCatalogue(const char* pattern) {
    FindRecord record;
    int16_t filled = 0;
    int found = findFirst(pattern, OrdinaryFilesOnly, &record);
    while (found == 0 && filled < CatalogueCapacity) {
        FileEntry& entry = catalogueEntries[filled];
        std::memcpy(entry.name, record.name, sizeof entry.name);
        entry.name[sizeof entry.name - 1] = '\0';
        splitName(entry.name, entry);
        entry.size = static_cast<int32_t>(record.size);
        entry.date = record.date;
        entry.time = record.time;
        entry.state = Unselected;
        entry.order = NoSelectionNumber;
        ++filled;
        found = findNext(&record);
    }
    return filled;
}

const char* entryPath(int index) {
    // Both parts are bounded (79 + 12 characters), so the copy always fits.
    size_t prefixLength = strnlen(directoryPrefix, sizeof directoryPrefix - 1);
    std::memcpy(pathBuffer, directoryPrefix, prefixLength);
    const char* name = catalogueEntries[index].name;
    size_t nameLength = strnlen(name, sizeof catalogueEntries[index].name - 1);
    std::memcpy(pathBuffer + prefixLength, name, nameLength);
    pathBuffer[prefixLength + nameLength] = '\0';
    return pathBuffer;
}

void copyEntryPath(int index, char* destination) {
    const char* path = entryPath(index);
    size_t length = strnlen(path, EntryPathCapacity - 1);
    std::memcpy(destination, path, length);
    destination[length] = '\0';
}
