// Drive C: over a host directory. DOS sees every host name as an 8.3 name:
// names that already are one keep it in upper case, every other one gets an
// alias of six characters, a tilde and a number, given in sorted host-name
// order after the true 8.3 names have taken theirs, so that the same
// directory contents give the same aliases on every run.
#include "platform/dos_names.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/machine.h"

namespace {

struct DriveC {
    // host directory the drive stands on, no trailing slash ("" for /)
    std::string root;
};
DriveC drive;

constexpr size_t NameRoom = 8;
constexpr size_t ExtensionRoom = 3;
constexpr char DosSpecialCharacters[] = "!#$%&'()-@^_`{}~";

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperCase(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        c = upper(c);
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

// The characters an alias keeps: DOS characters upper-cased, blanks and dots
// dropped, anything else (a UTF-8 sequence counts once) as an underscore.
std::string aliasCharacters(const std::string& text) {
    std::string result;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80 || c == ' ' || c == '.') {
            continue;
        }
        result += isDosCharacter(c) ? upper(c) : '_';
    }
    return result;
}

std::string makeAlias(const std::string& hostName, const std::set<std::string>& taken) {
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
    for (unsigned number = 1;; ++number) {
        std::string tail(1, '~');
        tail.append(std::to_string(number));
        std::string alias = base.substr(0, NameRoom - tail.size());
        alias.append(tail);
        if (!extension.empty()) {
            alias.append(1, '.').append(extension);
        }
        if (taken.count(alias) == 0) {
            return alias;
        }
    }
}

// The host path lies on drive C: (is its root or below it).
bool onDriveC(const std::string& hostPath) {
    const std::string& root = drive.root;
    return hostPath.compare(0, root.size(), root) == 0 &&
           (hostPath.size() == root.size() || hostPath[root.size()] == '/');
}

// The components of a path on drive C: after the root, as they stand between
// its slashes (empty ones too: a doubled or trailing slash gives one).
std::vector<std::string> componentsBelowRoot(const std::string& hostPath) {
    std::vector<std::string> components;
    size_t start = drive.root.size();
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
    std::string path = drive.root;
    for (const std::string& component : components) {
        path += "/" + component;
    }
    return path.empty() ? "/" : path;
}

// The host working directory as components below the root; the root itself
// when the working directory lies outside drive C:.
std::vector<std::string> currentDirectory() {
    std::vector<std::string> components;
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        return components;
    }
    std::string cwd = buffer;
    if (!onDriveC(cwd)) {
        return components;
    }
    for (std::string& component : componentsBelowRoot(cwd)) {
        if (!component.empty()) {
            components.push_back(std::move(component));
        }
    }
    return components;
}

const DosDirectoryEntry* findByDosName(const std::vector<DosDirectoryEntry>& entries,
                                       const std::string& component) {
    std::string wanted = upperCase(component);
    for (const DosDirectoryEntry& entry : entries) {
        if (entry.dosName == wanted) {
            return &entry;
        }
    }
    return nullptr;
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
            form[first + i] = upper(part[i]);
        }
    };
    fill(text.substr(0, dot), 0, NameRoom);
    if (dot != std::string::npos) {
        fill(text.substr(dot + 1), NameRoom, ExtensionRoom);
    }
    return form;
}

} // namespace

bool mountDriveC(const char* root) {
    char resolved[PATH_MAX];
    struct stat info;
    if (realpath(root, resolved) == nullptr || stat(resolved, &info) != 0 ||
        !S_ISDIR(info.st_mode)) {
        return false;
    }
    drive.root = resolved;
    if (drive.root == "/") {
        drive.root.clear();
    }
    return true;
}

std::string hostChildPath(const std::string& hostDirectory, const std::string& name) {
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
    entries.clear();
    DIR* directory = opendir(hostDirectory.c_str());
    if (directory == nullptr) {
        return false;
    }
    while (const dirent* item = readdir(directory)) {
        std::string name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info;
        if (stat(hostChildPath(hostDirectory, name).c_str(), &info) != 0) {
            continue;
        }
        if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
            entries.push_back({name, "", S_ISDIR(info.st_mode)});
        }
    }
    closedir(directory);
    std::sort(entries.begin(), entries.end(),
              [](const DosDirectoryEntry& a, const DosDirectoryEntry& b) {
                  return a.hostName < b.hostName;
              });
    // True 8.3 names first, so that no alias can take a name a real file has.
    std::set<std::string> taken;
    for (DosDirectoryEntry& entry : entries) {
        if (isShortName(entry.hostName) && taken.insert(upperCase(entry.hostName)).second) {
            entry.dosName = upperCase(entry.hostName);
        }
    }
    for (DosDirectoryEntry& entry : entries) {
        if (entry.dosName.empty()) {
            entry.dosName = makeAlias(entry.hostName, taken);
            taken.insert(entry.dosName);
        }
    }
    return true;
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

bool resolveDosDirectory(const char* dosPath, ResolvedDosPath& resolved) {
    std::string path = dosPath == nullptr ? "" : dosPath;
    if (path.size() >= 2 && path[1] == ':') {
        if (upper(path[0]) != 'C') {
            return false;
        }
        path.erase(0, 2);
    }
    bool absolute = !path.empty() && isSeparator(path[0]);
    std::vector<std::string> location = absolute ? std::vector<std::string>{} : currentDirectory();
    std::vector<DosDirectoryEntry> entries;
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
            if (location.empty()) {
                return false;
            }
            location.pop_back();
            continue;
        }
        if (!listDosDirectory(hostPathOf(location), entries)) {
            return false;
        }
        const DosDirectoryEntry* entry = findByDosName(entries, component);
        if (entry == nullptr || !entry->directory) {
            return false;
        }
        location.push_back(entry->hostName);
    }
    resolved.hostDirectory = hostPathOf(location);
    resolved.inSubdirectory = !location.empty();
    return true;
}

bool resolveDosPath(const char* dosPath, std::string& hostPath, bool& directory) {
    ResolvedDosPath resolved;
    if (!resolveDosDirectory(dosPath, resolved)) {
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
    if (name.find_first_of("*?") != std::string::npos) {
        return false;
    }
    std::vector<DosDirectoryEntry> entries;
    if (!listDosDirectory(resolved.hostDirectory, entries)) {
        return false;
    }
    const DosDirectoryEntry* entry = findByDosName(entries, name);
    if (entry == nullptr) {
        return false;
    }
    hostPath = hostChildPath(resolved.hostDirectory, entry->hostName);
    directory = entry->directory;
    return true;
}

std::string hostToDosPath(const std::string& hostPath) {
    if (hostPath.empty() || hostPath[0] != '/' || !onDriveC(hostPath)) {
        return hostPath;
    }
    std::vector<std::string> location;
    std::vector<DosDirectoryEntry> entries;
    std::string dosPath;
    bool existing = true;
    for (const std::string& component : componentsBelowRoot(hostPath)) {
        if (existing && (component.empty() || component == ".")) {
            continue;
        }
        if (existing && component == ".." && !location.empty()) {
            location.pop_back();
            dosPath.erase(dosPath.rfind('\\'));
            continue;
        }
        const DosDirectoryEntry* found = nullptr;
        if (existing && listDosDirectory(hostPathOf(location), entries)) {
            for (const DosDirectoryEntry& entry : entries) {
                if (entry.hostName == component) {
                    found = &entry;
                }
            }
        }
        if (found == nullptr) {
            // Wildcards and a name still to be made stay as the user typed them.
            existing = false;
            dosPath += "\\" + component;
            continue;
        }
        dosPath += "\\" + found->dosName;
        location.push_back(found->hostName);
        existing = found->directory;
    }
    if (dosPath.empty() || hostPath.back() == '/') {
        dosPath += "\\";
    }
    return dosPath;
}
