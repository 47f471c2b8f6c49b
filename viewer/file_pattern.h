// Resolving a typed file name, pattern or directory: defaults, the
// directory test, the fallback directory.
#pragma once

// Results of resolveFilePattern.
constexpr int ResolvedNothing = 0; // no match
constexpr int ResolvedOneFile = 1; // one named file
constexpr int ResolvedPattern = 2; // a pattern with at least one match

int resolveFilePattern(const char* typed, char* prefix, char* path, const char* defaultExtension);
