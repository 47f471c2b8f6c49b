// What the decoding fuzz targets share: a machine started once for the
// process, the classes of display mode, and one decode of an input that must
// end in a fixed message or a drawn picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gif/decoder.h"
#include "platform/power_on.h"
#include "raster/presentation.h"
#include "selection/commands.h"
#include "shell/entry.h"
#include "support/fixed_results.h"

// EGA 16, VGA 18, no expansion 0, VEGA 255.
constexpr DisplayMode ModeClasses[] = {16, 18, NoExpansion, VegaMode480};

inline void startFuzzedMachine() {
    powerOnPc();
    if (reserveBuffers(16) != 0) {
        __builtin_trap();
    }
}

// Decodes the input as a file with these flags; a result that is not one of
// the fixed ones is a finding.
inline DecodeResult decodeOnce(const uint8_t* data, size_t size, uint8_t flags) {
    DosHandle handle = openMemoryFile(data, static_cast<uint32_t>(size));
    const DecodeResult result = decodePicture(handle, flags, pollDuringDecode);
    closeFile(handle);
    if (!isFixedResult(result)) {
        __builtin_trap();
    }
    return result;
}
