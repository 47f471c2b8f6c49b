// libFuzzer target: outside text that reaches paths. Any string typed as a
// file argument (command line, slide file name, slide file line) is resolved,
// searched and opened in a small scratch tree; none may crash, overrun the
// fixed buffers or reach outside drive C:.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/power_on.h"
#include "platform/system_services.h"
#include "viewer/file_pattern.h"
#include "viewer/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/vistrel-path-fuzz-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (root == nullptr) {
        __builtin_trap();
    }
    namespace fs = std::filesystem;
    fs::path base(root);
    fs::create_directories(base / "gif");
    fs::create_directories(base / "Holiday Pictures" / "sub.dir");
    for (const char* name : {"A.GIF", "gif/B.GIF", "Holiday Pictures/long name.gif",
                             "Holiday Pictures/sub.dir/x.y.z.gif", "show.sld", ".hidden.gif"}) {
        std::ofstream(base / name) << "GIF89a";
    }
    setenv("VISTREL_ROOT", root, 1);
    if (chdir(root) != 0) {
        __builtin_trap();
    }
    powerOnPc();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string typed(reinterpret_cast<const char*>(data), size);
    typed = typed.substr(0, typed.find('\0'));
    // The callers' buffers: the shared 80-byte directoryPrefix, 100-byte paths.
    char prefix[sizeof directoryPrefix];
    char path[100];
    for (const char* extension : {".gif", ".sld"}) {
        std::memset(prefix, 0x55, sizeof prefix);
        std::memset(path, 0x55, sizeof path);
        int result = resolveFilePattern(typed.c_str(), prefix, path, extension);
        if (result < 0 || result > 2) {
            __builtin_trap();
        }
        if (result != 0 && (std::memchr(path, 0, sizeof path) == nullptr ||
                            std::memchr(prefix, 0, sizeof prefix) == nullptr)) {
            __builtin_trap();
        }
    }
    FindRecord record;
    if (findFirst(typed.c_str(), AttributeDirectory, &record) == 0) {
        while (findNext(&record) == 0) {
        }
    }
    closeFile(openFile(typed.c_str()));
    TextStream stream = openTextStream(typed.c_str());
    if (stream != NoStream) {
        char line[102];
        while (readTextLine(stream, line, 80)) {
        }
        closeTextStream(stream);
    }
    return 0;
}
