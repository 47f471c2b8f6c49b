// Resolving a typed file name, pattern or directory: defaults, the
// directory test, the fallback directory.
#pragma once

// 0 no match, 1 one named file, 2 a pattern with at least one match.
int resolveFileSpec(const char* spec, char* prefix, char* path, const char* defaultExtension);
