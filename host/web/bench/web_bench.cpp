// The page's own timing of decodePicture, for scripts/web-bench.sh: a file of
// the memory file system decoded into the PlanarImageBuffer as a decode-ahead
// does (the native benchmark's buffer road), with the web host's polls, which
// hand the browser its turn as in the program.
#include <emscripten.h>

#include <cstdio>
#include <vector>

#include "gif/decoder.h"
#include "host/web/web_host.h"
#include "platform/dos_files.h"
#include "platform/power_on.h"
#include "selection/commands.h"
#include "shell/entry.h"

extern "C" {

// Powers the emulated PC on for benchmark decodes instead of the program;
// false when the buffers cannot be had.
EMSCRIPTEN_KEEPALIVE int vistrelBenchPrepare(int hostPolls) {
    powerOnPc();
    startWebHost();
    quietWebPolls(hostPolls == 0);
    return reserveBuffers(16) == 0 ? 1 : 0;
}

// Microseconds per decode over `repeats` decodes of the file at path (read
// into memory first, as the native benchmark does), or -1 when it cannot be
// read or does not decode. The decodes are timed together, as the native
// benchmark times a sample: the page's clock is coarse (0.1 ms where the
// page is not isolated from other origins), as long as a small picture's
// decode.
EMSCRIPTEN_KEEPALIVE double vistrelBenchDecode(const char* path, int repeats) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return -1;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    const double start = emscripten_get_now();
    for (int i = 0; i < repeats; ++i) {
        DosHandle handle = openMemoryFile(bytes.data(), static_cast<uint32_t>(bytes.size()));
        const DecodeResult result = decodePicture(handle, ToBuffer | ForceMode, pollDuringDecode);
        closeFile(handle);
        if (result != nullptr)
            return -1;
    }
    return (emscripten_get_now() - start) * 1000 / repeats;
}

} // extern "C"
