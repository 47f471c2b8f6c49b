// Drive C: over a host directory. DOS sees every host name as an 8.3 name:
// names that already are one keep it in upper case, every other one gets an
// alias made from its own long name (two characters, four hash digits, a
// tilde and a number). A directory's names are worked out when it is first
// read, in sorted host-name order after the true 8.3 names have taken theirs;
// they are kept for the whole run, and a file that turns up later gets a name
// of its own, never one given out before. Drive Z: is the host's: a
// substitute for a deep directory of C:, or the files given one by one.
#include "platform/dos_names.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/upper_case.h"

namespace {

constexpr size_t NameRoom = 8;
constexpr size_t ExtensionRoom = 3;
// characters of the stem an alias keeps before its hash digits
constexpr size_t AliasStemCharacters = 2;
constexpr char DosSpecialCharacters[] = "!#$%&'()-@^_`{}~";
// The host directory name under which drive Z:'s given files are kept: no
// host path begins with it.
constexpr char GivenFilesDirectory[] = "?given files";
// A scan of a huge directory lets the host take its events this often.
constexpr size_t EntriesBetweenPolls = 4096;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string upperCase(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        c = asciiUpperCase(c);
    }
    return result;
}

bool isDosCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr(DosSpecialCharacters, c) != nullptr);
}

bool allDosCharacters(const std::string& text) {
    return std::all_of(text.begin(), text.end(), isDosCharacter);
}

bool hasWildcards(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

// The characters an alias keeps: DOS characters upper-cased, blanks and dots
// dropped, anything else (a UTF-8 sequence counts once) as an underscore.
std::string aliasCharacters(const std::string& text) {
    std::string result;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80 || c == ' ' || c == '.') {
            continue;
        }
        result += isDosCharacter(c) ? asciiUpperCase(c) : '_';
    }
    return result;
}

// Four hex digits that depend on the whole host name alone (FNV-1a, folded
// to 16 bits).
std::string nameHashDigits(const std::string& hostName) {
    uint32_t hash = 2166136261U;
    for (char c : hostName) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    }
    const uint32_t folded = (hash >> 16) ^ (hash & 0xFFFFU);
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string digits;
    for (int shift = 12; shift >= 0; shift -= 4) {
        digits += Hex[(folded >> shift) & 0xFU];
    }
    return digits;
}

// The alias of a long name: the first characters of its stem, four hex
// digits of a hash of the whole host name, ~1 and the first three characters
// of its extension (holiday photo 2024.gif becomes HO + four digits + ~1.GIF),
// as long-name file systems name files past their first few collisions. So
// the alias depends on the long name alone: other files coming or going
// between runs never move it. Only when two names come to the same alias
// (the same stem, extension and digits) does the later one, in sorted
// host-name order, look further: ~2, ~3 ... Names sharing a stem share one
// sequence of numbers that goes on where it stopped, so that even a
// directory of many such collisions costs no search from ~1 for each.
std::string makeAlias(const std::string& hostName, DirectoryNames& names) {
    std::string stripped =
        hostName.substr(std::min(hostName.find_first_not_of('.'), hostName.size()));
    size_t dot = stripped.rfind('.');
    std::string base =
        aliasCharacters(dot == std::string::npos ? stripped : stripped.substr(0, dot));
    std::string extension =
        dot == std::string::npos
            ? ""
            : aliasCharacters(stripped.substr(dot + 1)).substr(0, ExtensionRoom);
    if (base.empty()) {
        base.assign(1, '_');
    }
    base = base.substr(0, AliasStemCharacters) + nameHashDigits(hostName);
    std::string stem = base + "." + extension;
    unsigned& number = names.nextAliasNumber.try_emplace(stem, 1).first->second;
    for (;; ++number) {
        std::string tail(1, '~');
        tail.append(std::to_string(number));
        std::string alias = base.substr(0, NameRoom - tail.size());
        alias.append(tail);
        if (!extension.empty()) {
            alias.append(1, '.').append(extension);
        }
        if (names.hostNameOf.count(alias) == 0) {
            ++number;
            return alias;
        }
    }
}

void giveName(DirectoryNames& names, const std::string& hostName, const std::string& dosName) {
    names.dosNameOf.emplace(hostName, dosName);
    names.hostNameOf.emplace(dosName, hostName);
}

// What a host entry is: a regular file or a directory (symbolic links
// followed); false for anything else and for an entry that is gone.
bool entryKind(const std::string& hostPath, bool& directory) {
    struct stat info;
    if (stat(hostPath.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        return false;
    }
    directory = S_ISDIR(info.st_mode);
    return true;
}

// readdir's type when it gives one; a stat for links and unknown types.
bool direntKind(const std::string& hostDirectory, const dirent& item, bool& directory) {
    switch (item.d_type) {
    case DT_REG:
        directory = false;
        return true;
    case DT_DIR:
        directory = true;
        return true;
    case DT_LNK:
    case DT_UNKNOWN:
        return entryKind(hostChildPath(hostDirectory, item.d_name), directory);
    default:
        return false;
    }
}

// The names kept for a host directory, empty until it is first read.
DirectoryNames& namesOf(const std::string& hostDirectory) {
    return emulatedPc.drive.directories[hostDirectory];
}

// Reads the directory, gives every name not seen before its DOS name, and
// leaves the entries sorted by host name.
// The given files of drive Z: that are still regular files.
void listGivenFiles(std::vector<DosDirectoryEntry>& entries) {
    for (const auto& [name, hostPath] : emulatedPc.drive.z.givenFiles) {
        bool isDirectory = false;
        if (entryKind(hostPath, isDirectory) && !isDirectory) {
            entries.push_back({name, "", false});
        }
    }
}

bool readHostDirectory(const std::string& hostDirectory, std::vector<DosDirectoryEntry>& entries) {
    DIR* directory = opendir(hostDirectory.c_str());
    if (directory == nullptr) {
        return false;
    }
    for (size_t read = 1; const dirent* item = readdir(directory); ++read) {
        if (read % EntriesBetweenPolls == 0 && hostHooks.poll != nullptr) {
            hostHooks.poll();
        }
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        bool isDirectory = false;
        if (direntKind(hostDirectory, *item, isDirectory)) {
            entries.push_back({name, "", isDirectory});
        }
    }
    closedir(directory);
    return true;
}

bool scanDirectory(const std::string& hostDirectory, std::vector<DosDirectoryEntry>& entries) {
    entries.clear();
    ++emulatedPc.drive.directoryReads;
    if (hostDirectory == GivenFilesDirectory) {
        listGivenFiles(entries);
    } else if (!readHostDirectory(hostDirectory, entries)) {
        return false;
    }
    std::sort(entries.begin(), entries.end(),
              [](const DosDirectoryEntry& a, const DosDirectoryEntry& b) {
                  return a.hostName < b.hostName;
              });
    DirectoryNames& names = namesOf(hostDirectory);
    names.scanned = true;
    // True 8.3 names first, so that no alias can take a name a real file has.
    for (DosDirectoryEntry& entry : entries) {
        auto known = names.dosNameOf.find(entry.hostName);
        if (known != names.dosNameOf.end()) {
            entry.dosName = known->second;
        } else if (isShortName(entry.hostName) &&
                   names.hostNameOf.count(upperCase(entry.hostName)) == 0) {
            entry.dosName = upperCase(entry.hostName);
            giveName(names, entry.hostName, entry.dosName);
        }
    }
    for (DosDirectoryEntry& entry : entries) {
        if (entry.dosName.empty()) {
            entry.dosName = makeAlias(entry.hostName, names);
            giveName(names, entry.hostName, entry.dosName);
        }
    }
    return true;
}

// One 8.3 name or pattern as the 11 characters of a DOS directory entry:
// name and extension padded with blanks, a `*` filling its field with `?`.
std::array<char, 11> fcbForm(const std::string& text) {
    std::array<char, 11> form;
    form.fill(' ');
    size_t dot = text.rfind('.');
    if (text == "." || text == "..") {
        dot = std::string::npos;
    }
    auto fill = [&form](const std::string& part, size_t first, size_t room) {
        for (size_t i = 0; i < room && i < part.size(); ++i) {
            if (part[i] == '*') {
                std::fill(form.begin() + static_cast<long>(first + i),
                          form.begin() + static_cast<long>(first + room), '?');
                return;
            }
            form[first + i] = asciiUpperCase(part[i]);
        }
    };
    fill(text.substr(0, dot), 0, NameRoom);
    if (dot != std::string::npos) {
        fill(text.substr(dot + 1), NameRoom, ExtensionRoom);
    }
    return form;
}

// A name as DOS reads it: cut to 8.3, upper case, without the padding
// (rosebush1.gif and ROSEBUSH.GIF are one name to DOS).
std::string dosFormOf(const std::string& typed) {
    std::array<char, 11> form = fcbForm(typed);
    std::string name(form.begin(), form.begin() + NameRoom);
    std::string extension(form.begin() + NameRoom, form.end());
    name.erase(name.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    return extension.empty() ? name : name + "." + extension;
}

// Whether the directory's names know the typed name, and which host name it
// stands for. A name that is no 8.3 name and holds no blank is first taken
// for a host name exactly (a slide-file line may name sunset-beach.GIF so,
// and SUNSET-B.GIF, what DOS would read of it, is another file); every name
// is then taken as DOS reads it.
bool knownName(const DirectoryNames& names, const std::string& typed, DosDirectoryEntry& entry) {
    // DOS takes a blank for the end of a name, so a name with blanks is
    // reached through its alias only.
    if (!isShortName(typed) && typed.find(' ') == std::string::npos) {
        auto byHostName = names.dosNameOf.find(typed);
        if (byHostName != names.dosNameOf.end()) {
            entry.hostName = typed;
            entry.dosName = byHostName->second;
            return true;
        }
    }
    // The fields must agree too: ROSE.GIF. is no name of ROSE.GIF to DOS.
    auto byDosName = names.hostNameOf.find(dosFormOf(typed));
    if (byDosName == names.hostNameOf.end() || !matchesDosPattern(typed, byDosName->first)) {
        return false;
    }
    entry.hostName = byDosName->second;
    entry.dosName = byDosName->first;
    return true;
}

// The host path lies on drive C: (is its root or below it).
bool onDriveC(const std::string& hostPath) {
    const std::string& root = emulatedPc.drive.root;
    return hostPath.compare(0, root.size(), root) == 0 &&
           (hostPath.size() == root.size() || hostPath[root.size()] == '/');
}

// The components of a path on drive C: after the root, as they stand between
// its slashes (empty ones too: a doubled or trailing slash gives one).
std::vector<std::string> componentsBelowRoot(const std::string& hostPath) {
    std::vector<std::string> components;
    size_t start = emulatedPc.drive.root.size();
    while (start < hostPath.size()) {
        size_t end = hostPath.find('/', start + 1);
        if (end == std::string::npos) {
            end = hostPath.size();
        }
        components.push_back(hostPath.substr(start + 1, end - start - 1));
        start = end;
    }
    return components;
}

std::string hostPathOf(const std::vector<std::string>& components) {
    std::string path = emulatedPc.drive.root;
    for (const std::string& component : components) {
        path += "/" + component;
    }
    return path.empty() ? "/" : path;
}

// The host working directory as components below the root; the root itself
// (and onDrive false) when the working directory lies outside drive C:.
// False when the host cannot say what it is (deleted, or too long for PATH_MAX).
bool currentDirectory(std::vector<std::string>& components, bool& onDrive) {
    components.clear();
    onDrive = false;
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        return false;
    }
    std::string cwd = buffer;
    if (!onDriveC(cwd)) {
        return true;
    }
    onDrive = true;
    for (std::string& component : componentsBelowRoot(cwd)) {
        if (!component.empty()) {
            components.push_back(std::move(component));
        }
    }
    return true;
}

// Looks a name up in the directory's kept names, reading the directory first
// when this run has not read it yet. A name not known may belong to a file
// made since the last reading, so the directory is read once more for it.
template <typename Lookup> bool lookUpName(const std::string& hostDirectory, Lookup lookUp) {
    std::vector<DosDirectoryEntry> scanned;
    bool freshlyRead = false;
    if (!namesOf(hostDirectory).scanned) {
        if (!scanDirectory(hostDirectory, scanned)) {
            return false;
        }
        freshlyRead = true;
    }
    if (lookUp(namesOf(hostDirectory))) {
        return true;
    }
    return !freshlyRead && scanDirectory(hostDirectory, scanned) && lookUp(namesOf(hostDirectory));
}

// The entry of a host name, with the DOS name this run gave it.
bool findHostEntry(const std::string& hostDirectory, const std::string& hostName,
                   DosDirectoryEntry& entry) {
    bool found = lookUpName(hostDirectory, [&](const DirectoryNames& names) {
        auto known = names.dosNameOf.find(hostName);
        if (known == names.dosNameOf.end()) {
            return false;
        }
        entry.hostName = hostName;
        entry.dosName = known->second;
        return true;
    });
    return found && entryKind(hostChildPath(hostDirectory, hostName), entry.directory);
}

} // namespace

bool mountDriveC(const char* root) {
    char resolved[PATH_MAX];
    struct stat info;
    if (realpath(root, resolved) == nullptr || stat(resolved, &info) != 0 ||
        !S_ISDIR(info.st_mode)) {
        return false;
    }
    emulatedPc.drive = DriveC{};
    emulatedPc.drive.root = resolved;
    if (emulatedPc.drive.root == "/") {
        emulatedPc.drive.root.clear();
    }
    return true;
}

std::string hostChildPath(const std::string& hostDirectory, const std::string& name) {
    if (hostDirectory == GivenFilesDirectory) {
        for (const auto& [listed, hostPath] : emulatedPc.drive.z.givenFiles) {
            if (listed == name) {
                return hostPath;
            }
        }
        // a name not given names no host file
        return {};
    }
    std::string path = hostDirectory == "/" ? std::string() : hostDirectory;
    return path.append(1, '/').append(name);
}

std::string hostParentPath(const std::string& hostDirectory) {
    std::string parent = hostDirectory.substr(0, hostDirectory.rfind('/'));
    return parent.empty() ? "/" : parent;
}

bool isShortName(const std::string& name) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    if (base.empty() || base.size() > NameRoom || !allDosCharacters(base)) {
        return false;
    }
    if (dot == std::string::npos) {
        return true;
    }
    std::string extension = name.substr(dot + 1);
    return !extension.empty() && extension.size() <= ExtensionRoom && allDosCharacters(extension);
}

bool listDosDirectory(const std::string& hostDirectory, std::vector<DosDirectoryEntry>& entries) {
    return scanDirectory(hostDirectory, entries);
}

bool findDosEntry(const std::string& hostDirectory, const std::string& name,
                  DosDirectoryEntry& entry) {
    if (name.empty() || name == "." || name == ".." || hasWildcards(name)) {
        return false;
    }
    if (!lookUpName(hostDirectory,
                    [&](const DirectoryNames& names) { return knownName(names, name, entry); })) {
        return false;
    }
    // A name given out keeps naming its file, also when that file is gone.
    return entryKind(hostChildPath(hostDirectory, entry.hostName), entry.directory);
}

bool matchesDosPattern(const std::string& pattern, const std::string& dosName) {
    std::array<char, 11> wanted = fcbForm(pattern);
    std::array<char, 11> name = fcbForm(dosName);
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] != '?' && wanted[i] != name[i]) {
            return false;
        }
    }
    return true;
}

bool appendApplies(const char* dosPath) {
    const DriveC& drive = emulatedPc.drive;
    if (dosPath == nullptr || drive.appendDirectory.empty() || !onDriveC(drive.appendDirectory)) {
        return false;
    }
    const size_t length = std::strlen(dosPath);
    return !(length >= 2 && dosPath[1] == ':') && !(length >= 1 && isSeparator(dosPath[0]));
}

bool resolveDosDirectory(const char* dosPath, ResolvedDosPath& resolved, bool appended) {
    std::string path = dosPath == nullptr ? "" : dosPath;
    bool driveZ = false;
    if (path.size() >= 2 && path[1] == ':') {
        driveZ = asciiUpperCase(path[0]) == 'Z' && emulatedPc.drive.z.mounted;
        if (asciiUpperCase(path[0]) != 'C' && !driveZ) {
            return false;
        }
        path.erase(0, 2);
    }
    bool absolute = !path.empty() && isSeparator(path[0]);
    std::vector<std::string> location;
    // components of location that lie above the drive's root (drive Z:
    // standing in for a directory of C:)
    size_t floor = 0;
    bool onDrive = false;
    if (driveZ) {
        const DriveZ& z = emulatedPc.drive.z;
        if (z.hostDirectory.empty()) {
            // The given files have no directories: a name in the drive's root.
            const size_t first = std::min(path.find_first_not_of("\\/"), path.size());
            const std::string name = path.substr(first);
            if (name.find_first_of("\\/") != std::string::npos) {
                return false;
            }
            resolved.hostDirectory = GivenFilesDirectory;
            resolved.finalComponent = name;
            resolved.inSubdirectory = false;
            return true;
        }
        for (std::string& component : componentsBelowRoot(z.hostDirectory)) {
            if (!component.empty()) {
                location.push_back(std::move(component));
            }
        }
        floor = location.size();
    } else if (appended && !absolute) {
        for (std::string& component : componentsBelowRoot(emulatedPc.drive.appendDirectory)) {
            if (!component.empty()) {
                location.push_back(std::move(component));
            }
        }
    } else if (!absolute && !currentDirectory(location, onDrive)) {
        return false;
    }
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) {
            ++end;
        }
        std::string component = path.substr(start, end - start);
        if (end == path.size()) {
            resolved.finalComponent = component;
            break;
        }
        start = end + 1;
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            if (location.size() <= floor) {
                return false;
            }
            location.pop_back();
            continue;
        }
        DosDirectoryEntry entry;
        if (!findDosEntry(hostPathOf(location), component, entry) || !entry.directory) {
            return false;
        }
        location.push_back(entry.hostName);
    }
    resolved.hostDirectory = hostPathOf(location);
    resolved.inSubdirectory = location.size() > floor;
    return true;
}

bool resolveDosPath(const char* dosPath, std::string& hostPath, bool& directory, bool appended) {
    ResolvedDosPath resolved;
    if (!resolveDosDirectory(dosPath, resolved, appended)) {
        return false;
    }
    const std::string& name = resolved.finalComponent;
    if (name.empty() || name == ".") {
        hostPath = resolved.hostDirectory;
        directory = true;
        return true;
    }
    if (name == "..") {
        if (!resolved.inSubdirectory) {
            return false;
        }
        hostPath = hostParentPath(resolved.hostDirectory);
        directory = true;
        return true;
    }
    DosDirectoryEntry entry;
    if (!findDosEntry(resolved.hostDirectory, name, entry)) {
        return false;
    }
    hostPath = hostChildPath(resolved.hostDirectory, entry.hostName);
    directory = entry.directory;
    return true;
}

bool hostToDosPath(const std::string& hostPath, std::string& dosPath) {
    dosPath.clear();
    if (hostPath.empty()) {
        return true;
    }
    bool absolute = !hostPath.empty() && hostPath[0] == '/';
    // Where the walk stands below the root, and how many of those components
    // the relative DOS path has climbed out of the working directory by.
    std::vector<std::string> location;
    std::vector<std::string> dosComponents;
    size_t start = 0;
    if (absolute) {
        if (!onDriveC(hostPath)) {
            return false;
        }
        start = emulatedPc.drive.root.size();
    } else {
        bool onDrive = false;
        if (!currentDirectory(location, onDrive) || !onDrive) {
            return false;
        }
    }
    std::vector<std::string> components;
    for (size_t at = start; at <= hostPath.size();) {
        size_t end = hostPath.find('/', at);
        if (end == std::string::npos) {
            end = hostPath.size();
        }
        components.push_back(hostPath.substr(at, end - at));
        at = end + 1;
    }
    bool existing = true;
    for (const std::string& component : components) {
        if (existing && (component.empty() || component == ".")) {
            continue;
        }
        if (existing && component == "..") {
            if (location.empty()) {
                return false;
            }
            location.pop_back();
            if (!dosComponents.empty() && dosComponents.back() != "..") {
                dosComponents.pop_back();
            } else if (!absolute) {
                dosComponents.push_back("..");
            }
            continue;
        }
        DosDirectoryEntry entry;
        if (!existing || !findHostEntry(hostPathOf(location), component, entry)) {
            // Wildcards and a name still to be made stay as the user typed them.
            existing = false;
            dosComponents.push_back(component);
            continue;
        }
        dosComponents.push_back(entry.dosName);
        location.push_back(entry.hostName);
        existing = entry.directory;
    }
    std::string joined(absolute ? 1 : 0, '\\');
    for (size_t i = 0; i < dosComponents.size(); ++i) {
        if (i > 0) {
            joined.push_back('\\');
        }
        joined.append(dosComponents[i]);
    }
    // A trailing slash, and a path that ends in . or .. (a directory the
    // dots would otherwise be taken for a name by DOS), end in a separator.
    bool endsInDots = !dosComponents.empty() && existing &&
                      dosComponents.back().find_first_not_of('.') == std::string::npos;
    if ((hostPath.back() == '/' || endsInDots) && !joined.empty() && joined.back() != '\\') {
        joined.push_back('\\');
    }
    if (joined.empty()) {
        joined.assign(".\\");
    }
    dosPath.swap(joined);
    return true;
}

bool substituteDriveZ(const std::string& hostDirectory) {
    bool directory = false;
    if (!onDriveC(hostDirectory) || !entryKind(hostDirectory, directory) || !directory) {
        return false;
    }
    emulatedPc.drive.z = DriveZ{};
    emulatedPc.drive.z.mounted = true;
    emulatedPc.drive.z.hostDirectory = hostDirectory;
    return true;
}

void mountGivenFiles(const std::vector<std::pair<std::string, std::string>>& givenFiles) {
    emulatedPc.drive.z = DriveZ{};
    emulatedPc.drive.z.mounted = true;
    emulatedPc.drive.z.givenFiles = givenFiles;
    emulatedPc.drive.directories.erase(GivenFilesDirectory);
}

bool isGivenFilesDirectory(const std::string& hostDirectory) {
    return hostDirectory == GivenFilesDirectory;
}
