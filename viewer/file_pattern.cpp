// What the user typed as a file argument, made into a path or pattern: the typed drive, directory,
// name and extension, the defaults for each, the directory test and the fallback directory \gif\ of
// the same drive.
#include "viewer/file_pattern.h"

#include <cstring>

#include "platform/system_services.h"

namespace {

// How much of the typed text is looked at.
constexpr int TypedLimit = 80;
// Room of each part, in characters (without the NUL).
constexpr int DriveRoom = 2;
constexpr int TypedDirectoryRoom = 65;
constexpr int NameRoom = 8;
constexpr int ExtensionRoom = 4;
// The name and extension are kept whole at first (a long host name such as
// sunset-beach.GIF is found by its whole form), so each may take all of it.
constexpr int WholeRoom = TypedLimit;
// The directory test appends the typed final component to the directory.
constexpr int DirectoryRoom = TypedDirectoryRoom + WholeRoom;
// The prefix buffer of the selection screen holds 80 bytes: drive, directory,
// a separator and the NUL must fit.
constexpr int PrefixRoom = 79;
// Attribute of the search of the directory test, and of the file search.
constexpr uint8_t SearchDirectories = AttributeDirectory;
constexpr uint8_t SearchOrdinaryFiles = 0;

constexpr const char* DefaultName = "*";
constexpr const char* FallbackDirectory = "\\gif\\";

struct TypedParts {
    // "C:" or empty
    char drive[DriveRoom + 1] = {};
    // ends in a separator when typed with one; empty for none
    char directory[DirectoryRoom + 1] = {};
    // as typed; DOS reads at most 8 characters of it
    char name[WholeRoom + 1] = {};
    // the dot and the rest, a lone dot, or empty; DOS reads the dot and 3 more
    char extension[WholeRoom + 1] = {};
    // the final component holds * or ?
    bool hasWildcards = false;
};

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Copies at most room characters of [begin, end) and ends the copy.
void copyCut(char* destination, const char* begin, const char* end, int room) {
    int length = static_cast<int>(end - begin);
    if (length > room)
        length = room;
    std::memcpy(destination, begin, static_cast<size_t>(length));
    destination[length] = '\0';
}

const char* skipBlanks(const char* text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

// typed: already without leading blanks, at most TypedLimit characters.
void splitTyped(const char* typed, TypedParts& parts) {
    const char* end = typed + std::strlen(typed);
    const char* rest = typed;
    if (end - typed >= 2 && typed[1] == ':')
        rest = typed + 2;
    copyCut(parts.drive, typed, rest, DriveRoom);

    const char* component = rest;
    for (const char* p = rest; p < end; ++p)
        if (isSeparator(*p))
            component = p + 1;
    copyCut(parts.directory, rest, component, TypedDirectoryRoom);

    const char* dot = nullptr;
    for (const char* p = component; p < end; ++p) {
        if (*p == '.')
            dot = p;
        if (*p == '*' || *p == '?')
            parts.hasWildcards = true;
    }
    if (dot == nullptr)
        dot = end;
    copyCut(parts.name, component, dot, WholeRoom);
    copyCut(parts.extension, dot, end, WholeRoom);
}

// Cuts the name and extension to what DOS reads of them; false when both
// fitted already.
bool cutToDosRoom(TypedParts& parts) {
    bool cut = false;
    if (std::strlen(parts.name) > NameRoom) {
        parts.name[NameRoom] = '\0';
        cut = true;
    }
    if (std::strlen(parts.extension) > ExtensionRoom) {
        parts.extension[ExtensionRoom] = '\0';
        cut = true;
    }
    return cut;
}

// drive, then the directory with a separator added when it lacks one
void mergeDirectory(const TypedParts& parts, char* destination) {
    std::strcpy(destination, parts.drive);
    std::strcat(destination, parts.directory);
    size_t length = std::strlen(parts.directory);
    if (length != 0 && !isSeparator(parts.directory[length - 1]))
        std::strcat(destination, "\\");
}

void mergePath(const TypedParts& parts, char* path) {
    mergeDirectory(parts, path);
    std::strcat(path, parts.name);
    std::strcat(path, parts.extension);
}

bool findsOrdinaryFile(const char* path) {
    FindRecord record;
    return findFirst(path, SearchOrdinaryFiles, &record) == 0;
}

// The name and extension as DOS reads them, upper case: what a search of
// the cut form reports when that is what it found.
bool namesCutForm(const FindRecord& record, const TypedParts& cut) {
    char expected[NameRoom + ExtensionRoom + 2];
    std::strcpy(expected, cut.name);
    std::strcat(expected, cut.extension);
    for (char* c = expected; *c != '\0'; ++c)
        *c = asciiUpperCase(*c);
    return std::strcmp(record.name, expected) == 0;
}

// Merges the parts into the path and searches for it. A name or extension
// longer than DOS reads is looked for whole first, as the long host name
// it may be (sunset-beach.GIF); when that finds nothing else, the cut 8.3
// form is what is looked for, as DOS does. The path holds what was looked
// for last.
bool searchWholeThenCut(TypedParts& parts, char* path) {
    TypedParts cut = parts;
    if (cutToDosRoom(cut) && !parts.hasWildcards) {
        mergePath(parts, path);
        FindRecord record;
        if (findFirst(path, SearchOrdinaryFiles, &record) == 0 && !namesCutForm(record, cut))
            return true;
    }
    parts = cut;
    mergePath(parts, path);
    return findsOrdinaryFile(path);
}

int patternResult(const TypedParts& parts) {
    return parts.hasWildcards ? ResolvedPattern : ResolvedOneFile;
}

} // namespace

int resolveFilePattern(const char* typed, char* prefix, char* path, const char* defaultExtension) {
    TypedParts parts;
    if (typed == nullptr || typed[0] == '\0') {
        std::strcpy(parts.name, DefaultName);
        std::strcpy(parts.extension, defaultExtension);
        parts.hasWildcards = true;
    } else {
        // The split and the directory test both see the text without its
        // leading blanks, 80 characters at most.
        char asTyped[TypedLimit + 1];
        const char* start = skipBlanks(typed);
        copyCut(asTyped, start, start + strnlen(start, TypedLimit), TypedLimit);
        splitTyped(asTyped, parts);
        if (parts.name[0] == '\0') {
            std::strcpy(parts.name, DefaultName);
            parts.hasWildcards = true;
        }
        if (!parts.hasWildcards) {
            FindRecord record;
            if (findFirst(asTyped, SearchDirectories, &record) == 0 &&
                (record.attribute & AttributeDirectory) != 0) {
                // The typed final component becomes the last directory level.
                // A directory too long for the prefix buffer cannot be listed.
                if (std::strlen(parts.drive) + std::strlen(parts.directory) +
                        std::strlen(parts.name) + std::strlen(parts.extension) + 1 >
                    PrefixRoom)
                    return ResolvedNothing;
                std::strcat(parts.directory, parts.name);
                std::strcat(parts.directory, parts.extension);
                std::strcpy(parts.name, DefaultName);
                std::strcpy(parts.extension, defaultExtension);
                parts.hasWildcards = true;
            }
        }
        if (parts.extension[0] == '\0')
            std::strcpy(parts.extension, defaultExtension);
        else if (std::strcmp(parts.extension, ".") == 0)
            parts.extension[0] = '\0'; // a trailing dot asks for no extension
    }

    const TypedParts whole = parts;
    if (searchWholeThenCut(parts, path)) {
        mergeDirectory(parts, prefix);
        return patternResult(parts);
    }
    if (parts.directory[0] != '\0')
        return ResolvedNothing;

    parts = whole;
    std::strcpy(parts.directory, FallbackDirectory);
    mergeDirectory(parts, prefix);
    return searchWholeThenCut(parts, path) ? patternResult(parts) : ResolvedNothing;
}
