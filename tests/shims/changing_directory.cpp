// Preloaded into the program by a test: every read of one directory
// (SHIM_DIRECTORY) is noted as a line in SHIM_LOG, and at read number
// SHIM_AT_READ the directory changes first, as when another program works in
// it while Vistrel runs: SHIM_REMOVE=1 removes every file, SHIM_ADD_FROM and
// SHIM_ADD_AS copy a file into it under a new name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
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

void copyFile(const char* from, const std::string& to) {
    int in = open(from, O_RDONLY);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char buffer[4096];
    ssize_t got = 0;
    while (in >= 0 && out >= 0 && (got = read(in, buffer, sizeof buffer)) > 0) {
        if (write(out, buffer, static_cast<size_t>(got)) != got) {
            break;
        }
    }
    if (in >= 0) {
        close(in);
    }
    if (out >= 0) {
        close(out);
    }
}

void change(const char* path) {
    const char* remove = std::getenv("SHIM_REMOVE");
    const char* addFrom = std::getenv("SHIM_ADD_FROM");
    const char* addAs = std::getenv("SHIM_ADD_AS");
    if (remove != nullptr && std::strcmp(remove, "1") == 0) {
        removeFiles(path);
    }
    if (addFrom != nullptr && addAs != nullptr) {
        copyFile(addFrom, std::string(path) + "/" + addAs);
    }
}

} // namespace

extern "C" DIR* opendir(const char* path) {
    static int reads = 0;
    const char* target = std::getenv("SHIM_DIRECTORY");
    if (target != nullptr && std::strcmp(path, target) == 0) {
        ++reads;
        const char* at = std::getenv("SHIM_AT_READ");
        if (at != nullptr && reads == std::atoi(at)) {
            change(path);
        }
        if (const char* log = std::getenv("SHIM_LOG")) {
            if (FILE* file = std::fopen(log, "a")) {
                std::fprintf(file, "read %d\n", reads);
                std::fclose(file);
            }
        }
    }
    return realOpenDirectory()(path);
}
