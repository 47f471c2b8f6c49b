// The decoder's fixed result texts, for checks that any input ends in one of
// them (or in a drawn picture). Header-only, so the fuzzers use it too.
#pragma once

#include <cstring>

#include "viewer/settings.h"

inline constexpr const char* FixedDecodeResults[] = {
    "+Not a GIF File",
    "+Early End of File",
    "Early End of File",
    "+Error Reading Image Head",
    "Error Reading Image Head",
    "+Error Reading Extension Block",
    "Error Reading Extension Block",
    "Error Expanding Data",
};
inline constexpr const char* BadSeparatorStart = "Bad seperator character '";

inline bool isFixedResult(DecodeResult result) {
    if (result == nullptr) {
        return true;
    }
    for (const char* fixed : FixedDecodeResults) {
        if (std::strcmp(result, fixed) == 0) {
            return true;
        }
    }
    // The bad-separator text carries the one byte that was met; a NUL byte
    // ends the text right there.
    const size_t start = std::strlen(BadSeparatorStart);
    return std::strncmp(result, BadSeparatorStart, start) == 0 &&
           (result[start] == '\0' || std::strcmp(result + start + 1, "'") == 0);
}
