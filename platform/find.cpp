// DOS directory search, find first and find next (INT 21h fn 4Eh, 4Fh), over
// the DOS names of drive C:. Each search keeps its matches in one of a few
// slots of the emulated PC, named by the record's reserved bytes, as DOS
// keeps its own state there.
#include "platform/find.h"

#include <array>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos_names.h"
#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"

namespace {

constexpr int NoMoreFiles = 18;
constexpr int PathNotFound = 3;
constexpr size_t SearchSlots = DirectorySearches::Slots;
// Record bytes 0-1 mark a record we filled, 2 the slot, 3-6 the slot's
// generation (so a stale record finds nothing), 7-10 the next match.
constexpr uint8_t RecordMark0 = 'V';
constexpr uint8_t RecordMark1 = 's';
constexpr size_t SlotByte = 2;
constexpr size_t GenerationBytes = 3;
constexpr size_t NextMatchBytes = 7;
constexpr int64_t LargestSize = 0x7FFFFFFF;

// DOS packs local time into two words; dates before 1980 or after 2107 do not
// fit and are held to the ends of that range.
void packDateTime(time_t modified, uint16_t& date, uint16_t& time) {
    struct tm local = {};
    localtime_r(&modified, &local);
    int year = local.tm_year + 1900;
    if (year < 1980) {
        date = (0 << 9) | (1 << 5) | 1;
        time = 0;
        return;
    }
    if (year > 2107) {
        date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    date = static_cast<uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

bool describe(const std::string& hostPath, const std::string& dosName, bool hidden,
              FoundEntry& found) {
    struct stat info;
    if (stat(hostPath.c_str(), &info) != 0) {
        return false;
    }
    found.dosName = dosName;
    found.attribute = 0;
    if (S_ISDIR(info.st_mode)) {
        found.attribute |= AttributeDirectory;
    } else {
        found.size = static_cast<uint32_t>(info.st_size > LargestSize ? LargestSize : info.st_size);
    }
    if (hidden) {
        found.attribute |= AttributeHidden;
    }
    if (access(hostPath.c_str(), W_OK) != 0) {
        found.attribute |= AttributeReadOnly;
    }
    packDateTime(info.st_mtime, found.date, found.time);
    return true;
}

// DOS's rule: ordinary files always; directories and hidden entries only
// when the search attribute asks for them.
bool wanted(uint8_t entryAttribute, uint8_t searchAttribute) {
    constexpr uint8_t Special = AttributeDirectory | AttributeHidden | AttributeSystem;
    return (entryAttribute & Special & ~searchAttribute) == 0;
}

void storeWord(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t loadWord(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

int deliver(FindRecord* record, const SearchSlot& slot, uint32_t index) {
    if (index >= slot.matches.size()) {
        return NoMoreFiles;
    }
    const FoundEntry& found = slot.matches[index];
    storeWord(record->reserved + NextMatchBytes, index + 1);
    record->attribute = found.attribute;
    record->time = found.time;
    record->date = found.date;
    record->size = found.size;
    std::memset(record->name, 0, sizeof record->name);
    std::memcpy(record->name, found.dosName.c_str(),
                std::min(found.dosName.size(), sizeof record->name - 1));
    return 0;
}

// Dot-files are hidden, as Linux lists them; not the files given one by one,
// which the user named.
bool hiddenName(const std::string& hostDirectory, const std::string& hostName) {
    return hostName[0] == '.' && !isGivenFilesDirectory(hostDirectory);
}

// A final component that names one entry: no wildcards, not a dot entry.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("*?") == std::string::npos;
}

} // namespace

namespace {

int searchFirst(const char* pattern, uint8_t attribute, FindRecord* record, bool appended) {
    ResolvedDosPath resolved;
    if (!resolveDosDirectory(pattern, resolved, appended)) {
        return PathNotFound;
    }
    if (hostHooks.directorySearched != nullptr) {
        hostHooks.directorySearched(resolved.hostDirectory.c_str());
    }
    const std::string& want = resolved.finalComponent;
    std::vector<DosDirectoryEntry> entries;
    if (isPlainName(want)) {
        // One name needs no reading of a directory whose names are known.
        DosDirectoryEntry entry;
        if (findDosEntry(resolved.hostDirectory, want, entry)) {
            entries.push_back(entry);
        }
    } else if (!listDosDirectory(resolved.hostDirectory, entries)) {
        return PathNotFound;
    }
    DirectorySearches& searches = emulatedPc.searches;
    size_t slotNumber = searches.nextSlot;
    searches.nextSlot = (searches.nextSlot + 1) % SearchSlots;
    SearchSlot& slot = searches.slots[slotNumber];
    slot.generation = ++searches.lastGeneration;
    slot.matches.clear();
    FoundEntry found;
    if (resolved.inSubdirectory && (attribute & AttributeDirectory) != 0) {
        // A subdirectory begins with its "." and ".." entries.
        if (matchesDosPattern(want, ".") && describe(resolved.hostDirectory, ".", false, found)) {
            slot.matches.push_back(found);
        }
        if (matchesDosPattern(want, "..") &&
            describe(hostParentPath(resolved.hostDirectory), "..", false, found)) {
            slot.matches.push_back(found);
        }
    }
    for (const DosDirectoryEntry& entry : entries) {
        // a stat for each entry: thousands of them, or a slow file system,
        // must not leave the window unanswered
        if (hostHooks.answerWindow != nullptr) {
            hostHooks.answerWindow();
        }
        if (!(isPlainName(want) || matchesDosPattern(want, entry.dosName)) ||
            !describe(hostChildPath(resolved.hostDirectory, entry.hostName), entry.dosName,
                      hiddenName(resolved.hostDirectory, entry.hostName), found) ||
            !wanted(found.attribute, attribute)) {
            continue;
        }
        slot.matches.push_back(found);
    }
    if (!isPlainName(want) && hostHooks.patternMatched != nullptr) {
        hostHooks.patternMatched(slot.matches.size());
    }
    std::memset(record->reserved, 0, sizeof record->reserved);
    record->reserved[0] = RecordMark0;
    record->reserved[1] = RecordMark1;
    record->reserved[SlotByte] = static_cast<uint8_t>(slotNumber);
    storeWord(record->reserved + GenerationBytes, slot.generation);
    return deliver(record, slot, 0);
}

} // namespace

int findFirst(const char* pattern, uint8_t attribute, FindRecord* record) {
    ++emulatedPc.activity.work;
    int found = searchFirst(pattern, attribute, record, false);
    if (found != 0 && appendApplies(pattern)) {
        found = searchFirst(pattern, attribute, record, true);
    }
    return found;
}

int findNext(FindRecord* record) {
    ++emulatedPc.activity.work;
    size_t slotNumber = record->reserved[SlotByte];
    if (record->reserved[0] != RecordMark0 || record->reserved[1] != RecordMark1 ||
        slotNumber >= SearchSlots) {
        return NoMoreFiles;
    }
    const SearchSlot& slot = emulatedPc.searches.slots[slotNumber];
    if (slot.generation != loadWord(record->reserved + GenerationBytes)) {
        return NoMoreFiles;
    }
    return deliver(record, slot, loadWord(record->reserved + NextMatchBytes));
}
