// Drive C: over a host directory: DOS 8.3 names for host names (short
// aliases for the rest), DOS pattern matching, and DOS paths resolved to host
// paths component by component.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DosDirectoryEntry {
    // the name on the host, as readdir gives it
    std::string hostName;
    // its DOS name: the 8.3 name upper-cased, or a unique alias like MYHOLI~1.GIF
    std::string dosName;
    // a directory (else a regular file)
    bool directory = false;
};

// Reads the host directory: its regular files and directories (symbolic
// links followed, everything else left out), sorted by host name, with DOS
// names unique in the directory and kept for the run. False when the
// directory cannot be read.
bool listDosDirectory(const std::string& hostDirectory, std::vector<DosDirectoryEntry>& entries);
// The entry a name without wildcards stands for in a host directory: its DOS
// name as DOS reads one (cut to 8.3, case ignored) or, for a name that is no
// 8.3 name and holds no blank, the host name exactly. Names known from an earlier reading cost
// no reading of the directory; false when nothing has the name, or when the
// file a given-out name stands for is gone.
bool findDosEntry(const std::string& hostDirectory, const std::string& name,
                  DosDirectoryEntry& entry);

// True when the host name is itself a valid 8.3 name (either case).
bool isShortName(const std::string& name);

// DOS matching of an 8.3 name against a pattern: without regard to case, name
// and extension apart, `?` one character, `*` the rest of the name or extension.
bool matchesDosPattern(const std::string& pattern, const std::string& dosName);

struct ResolvedDosPath {
    // host directory holding the final component
    std::string hostDirectory;
    // the final component as given (may hold wildcards, may be empty)
    std::string finalComponent;
    // the directory is not the root of drive C:
    bool inSubdirectory = false;
};
// Splits a DOS path (drive C:, Z: when the host set it up, or none; `\` or
// `/`) and resolves every directory component by its DOS name; false for
// another drive, a missing directory, or a path that would climb above the
// drive's root. appended: a relative path starts at the APPEND directory (DriveC), not at
// the current directory.
bool resolveDosDirectory(const char* dosPath, ResolvedDosPath& resolved, bool appended = false);
// A relative DOS path (no drive, no leading separator) while an APPEND
// directory is set: a lookup that finds nothing is tried again from there.
bool appendApplies(const char* dosPath);
// Resolves the whole path to an existing host entry: the host path behind a
// DOS path (a window title may name the picture by it). False when it is
// missing.
bool resolveDosPath(const char* dosPath, std::string& hostPath, bool& directory,
                    bool appended = false);

// An entry of a host directory: its path, without a doubled slash below "/"
// (for drive Z:'s given files, the host path of the file listed so).
std::string hostChildPath(const std::string& hostDirectory, const std::string& name);
// The host directory above a host directory ("/" above a top-level one).
std::string hostParentPath(const std::string& hostDirectory);
// A host path, absolute or relative to the working directory, turned into a
// DOS path, absolute or relative alike: components that exist become their
// DOS names, `.` and `..` among them are walked, the rest stays as typed (a
// path that comes out empty is `.\`). False when the path lies outside drive
// C: (a relative one also when the working directory does) or when the
// working directory cannot be known.
bool hostToDosPath(const std::string& hostPath, std::string& dosPath);

// Power-on step: mounts drive C: on the host directory root; false when it is
// not a directory.
bool mountDriveC(const char* root);

// Drive Z: as the host sets it up before the program starts (either, not
// both). A substitute, as DOS's SUBST makes one, for a directory of drive C:
// (an absolute host path below its root): Z:\ names it, so a picture nested
// deeper than a DOS path reaches has a short path. False when it is not a
// directory on drive C:.
bool substituteDriveZ(const std::string& hostDirectory);
// The files given one by one, as the one directory Z:\ of their own: each
// listed under its name (unique among them) and read from its host path,
// wherever that lies.
void mountGivenFiles(const std::vector<std::pair<std::string, std::string>>& givenFiles);
// The host directory a search of Z:\ reports while it holds the given files.
bool isGivenFilesDirectory(const std::string& hostDirectory);
