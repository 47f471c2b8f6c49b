// libFuzzer target: any bytes as a slide file. The file is read as the show
// reads it (text stream, 80-byte line limit, first token, options, picture
// specifications, pattern searches) in a small scratch tree, and every picture
// it names is opened and decoded into the buffer. The show's waits are left
// out: they only count clock ticks. None may crash or overrun a fixed buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "gif/decoder.h"
#include "platform/power_on.h"
#include "platform/system_services.h"
#include "selection/commands.h"
#include "shell/entry.h"
#include "slides/slide_file.h"
#include "viewer/file_pattern.h"
#include "viewer/settings.h"

namespace {

// Sizes of the show's own buffers.
constexpr size_t LineCapacity = 102;
constexpr int LineLimit = 80;
constexpr size_t PathCapacity = 100;
constexpr size_t FoundPathCapacity = 102;
// Results of resolveFilePattern.
constexpr int NamedFile = 1;
constexpr int MatchedPattern = 2;
// A fuzz input's pictures are decoded at most this often: a slide file of
// thousands of pattern lines would otherwise make one input take seconds.
constexpr int DecodeBudget = 64;

int decodesLeft = 0;

// A 1x1 picture, so that named pictures really reach the decoder.
const uint8_t TinyGif[] = {'G', 'I', 'F', '8', '9', 'a', 1,   0,    1,    0, 0x80, 0,
                           0,   0,   0,   0,   255, 255, 255, ',',  0,    0, 0,    0,
                           1,   0,   1,   0,   0,   2,   2,   0x44, 0x01, 0, ';'};

void decodeFile(const char* path) {
    if (decodesLeft == 0) {
        return;
    }
    --decodesLeft;
    const DosHandle handle = openFile(path);
    lastDecodeResult = decodePicture(handle, ToBuffer, pollDuringDecode);
    closeFile(handle);
}

// The show's pattern walk: the prefix and each found name in a 102-byte path.
void walkPattern(const char* pattern) {
    static FindRecord record;
    static char foundPath[FoundPathCapacity];
    for (int found = findFirst(pattern, 0, &record); found == 0; found = findNext(&record)) {
        std::strncpy(foundPath, directoryPrefix, FoundPathCapacity - 1);
        const size_t used = std::strlen(foundPath);
        std::strncpy(foundPath + used, record.name, FoundPathCapacity - 1 - used);
        decodeFile(foundPath);
    }
}

void playLine(char* line) {
    static char picturePath[PathCapacity];
    const char* token = firstSlideToken(line);
    if (token == nullptr) {
        return;
    }
    if (token[0] == '-') {
        if (token[1] == 'd') {
            settings.delaySeconds = slideDelaySeconds(token + 2);
        }
        return;
    }
    std::memset(picturePath, 0x55, sizeof picturePath);
    const int result = resolveFilePattern(token, directoryPrefix, picturePath, ".gif");
    if (result < 0 || result > 2) {
        __builtin_trap();
    }
    if (result != 0 && std::memchr(picturePath, 0, sizeof picturePath) == nullptr) {
        __builtin_trap();
    }
    if (std::memchr(directoryPrefix, 0, sizeof directoryPrefix) == nullptr) {
        __builtin_trap();
    }
    if (result == NamedFile) {
        decodeFile(picturePath);
    } else if (result == MatchedPattern) {
        walkPattern(picturePath);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/vistrel-slide-fuzz-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (root == nullptr) {
        __builtin_trap();
    }
    namespace fs = std::filesystem;
    fs::path base(root);
    fs::create_directories(base / "gif");
    fs::create_directories(base / "Holiday Pictures" / "sub.dir");
    for (const char* name :
         {"A.GIF", "gif/B.GIF", "gif/C.GIF", "Holiday Pictures/long name.gif",
          "Holiday Pictures/sub.dir/x.y.z.gif", ".hidden.gif", "gif/NOTGIF.GIF"}) {
        std::ofstream out(base / name, std::ios::binary);
        if (std::strcmp(name, "gif/NOTGIF.GIF") == 0) {
            out << "not a picture";
        } else {
            out.write(reinterpret_cast<const char*>(TinyGif), sizeof TinyGif);
        }
    }
    setenv("VISTREL_ROOT", root, 1);
    if (chdir(root) != 0) {
        __builtin_trap();
    }
    powerOnPc();
    if (reserveBuffers(16) != 0) {
        __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) {
        return -1;
    }
    {
        std::ofstream out("SHOW.SLD", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    decodesLeft = DecodeBudget;
    const TextStream stream = openTextStream("SHOW.SLD");
    if (stream == NoStream) {
        __builtin_trap();
    }
    static char line[LineCapacity];
    // Two passes, as the show rewinds and plays the file again.
    for (int pass = 0; pass < 2; ++pass) {
        std::memset(line, 0x55, sizeof line);
        while (readTextLine(stream, line, LineLimit)) {
            if (std::memchr(line, 0, static_cast<size_t>(LineLimit)) == nullptr) {
                __builtin_trap();
            }
            playLine(line);
        }
        rewindTextStream(stream);
    }
    closeTextStream(stream);
    return 0;
}
