// What the user typed as a file argument, made into a path or pattern: the typed drive, directory,
// name and extension, the defaults for each, the directory test and the fallback directory \gif\ of
// the same drive.
#include "shell/common/file_spec.h"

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
// The directory test appends the typed final component to the directory.
constexpr int DirectoryRoom = TypedDirectoryRoom + NameRoom + ExtensionRoom;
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
    // at most 8 characters
    char name[NameRoom + 1] = {};
    // the dot and at most 3 characters, a lone dot, or empty
    char extension[ExtensionRoom + 1] = {};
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
    copyCut(parts.name, component, dot, NameRoom);
    copyCut(parts.extension, dot, end, ExtensionRoom);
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

int patternResult(const TypedParts& parts) {
    return parts.hasWildcards ? ResolvedPattern : ResolvedOneFile;
}

} // namespace

int resolveFileSpec(const char* typed, char* prefix, char* path, const char* defaultExtension) {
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

    mergePath(parts, path);
    if (findsOrdinaryFile(path)) {
        mergeDirectory(parts, prefix);
        return patternResult(parts);
    }
    if (parts.directory[0] != '\0')
        return ResolvedNothing;

    std::strcpy(parts.directory, FallbackDirectory);
    mergePath(parts, path);
    mergeDirectory(parts, prefix);
    return findsOrdinaryFile(path) ? patternResult(parts) : ResolvedNothing;
}
