// Preloaded into the program by a test: at a chosen read of one directory
// (VANISH_DIRECTORY, read number VANISH_AT_READ), every file in it is removed
// first, so the files go between two searches the program makes, as when
// another program deletes them while Vistrel starts.
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

namespace {

using OpenDirectory = DIR* (*)(const char*);

OpenDirectory realOpenDirectory() {
    static OpenDirectory real = reinterpret_cast<OpenDirectory>(dlsym(RTLD_NEXT, "opendir"));
    return real;
}

void removeFiles(const char* path) {
    DIR* directory = realOpenDirectory()(path);
    if (directory == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            unlinkat(dirfd(directory), entry->d_name, 0);
        }
    }
    closedir(directory);
}

} // namespace

extern "C" DIR* opendir(const char* path) {
    static int reads = 0;
    const char* target = std::getenv("VANISH_DIRECTORY");
    const char* at = std::getenv("VANISH_AT_READ");
    if (target != nullptr && at != nullptr && std::strcmp(path, target) == 0 &&
        ++reads == std::atoi(at)) {
        removeFiles(path);
    }
    return realOpenDirectory()(path);
}
