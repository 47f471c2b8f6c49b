// DOS file handles (INT 21h fn 3Dh, 3Fh, 3Eh), read-only, over host files or
// bytes in memory, and the run-time's text streams in mode "rt" over them.
#include "platform/dos_files.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/dos_names.h"
#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"

namespace {

constexpr DosHandle FirstFileHandle = FileHandles::FirstHandle;
constexpr size_t HandleSlots = FileHandles::Slots;
constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t LineFeed = 0x0A;
// In text mode the run-time takes Ctrl-Z as the end of the file.
constexpr uint8_t EndOfFileMark = 0x1A;

OpenFile* fileOf(DosHandle handle) {
    int slot = handle - FirstFileHandle;
    if (slot < 0 || slot >= static_cast<int>(HandleSlots) ||
        !emulatedPc.handles.files[static_cast<size_t>(slot)].used) {
        return nullptr;
    }
    return &emulatedPc.handles.files[static_cast<size_t>(slot)];
}

DosHandle takeSlot(const OpenFile& file) {
    for (size_t slot = 0; slot < HandleSlots; ++slot) {
        if (!emulatedPc.handles.files[slot].used) {
            emulatedPc.handles.files[slot] = file;
            emulatedPc.handles.files[slot].used = true;
            return static_cast<DosHandle>(FirstFileHandle + static_cast<int>(slot));
        }
    }
    return NoHandle;
}

bool rewindFile(DosHandle handle) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) {
        return false;
    }
    file->position = 0;
    return file->descriptor < 0 || lseek(file->descriptor, 0, SEEK_SET) == 0;
}

constexpr size_t StreamSlots = FileHandles::StreamSlots;
constexpr size_t StreamBufferBytes = TextStreamState::BufferBytes;

TextStreamState* streamOf(TextStream stream) {
    if (stream < 0 || stream >= static_cast<int>(StreamSlots) ||
        emulatedPc.handles.streams[static_cast<size_t>(stream)].handle == NoHandle) {
        return nullptr;
    }
    return &emulatedPc.handles.streams[static_cast<size_t>(stream)];
}

// The next byte of the stream, or -1 at its end.
int peekByte(TextStreamState& state) {
    if (state.ended) {
        return -1;
    }
    if (state.next == state.length) {
        int32_t got = readFile(state.handle, state.buffer.data(), StreamBufferBytes);
        if (got <= 0) {
            state.ended = true;
            return -1;
        }
        state.length = static_cast<size_t>(got);
        state.next = 0;
    }
    if (state.buffer[state.next] == EndOfFileMark) {
        state.ended = true;
        return -1;
    }
    return state.buffer[state.next];
}

} // namespace

void closeAllFiles() {
    for (size_t slot = 0; slot < HandleSlots; ++slot) {
        closeFile(static_cast<DosHandle>(FirstFileHandle + static_cast<int>(slot)));
    }
    for (TextStreamState& state : emulatedPc.handles.streams) {
        state.handle = NoHandle;
    }
}

DosHandle openFile(const char* path) {
    ++emulatedPc.activity.work;
    std::string hostPath;
    bool directory = false;
    if (path == nullptr) {
        return NoHandle;
    }
    if (!resolveDosPath(path, hostPath, directory) &&
        !(appendApplies(path) && resolveDosPath(path, hostPath, directory, true))) {
        return NoHandle;
    }
    if (directory) {
        return NoHandle;
    }
    int descriptor = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return NoHandle;
    }
    OpenFile file;
    file.descriptor = descriptor;
    DosHandle handle = takeSlot(file);
    if (handle == NoHandle) {
        close(descriptor);
        return NoHandle;
    }
    ++emulatedPc.handles.opens;
    emulatedPc.handles.lastOpenedPath = path;
    if (hostHooks.fileOpened != nullptr) {
        hostHooks.fileOpened(path);
    }
    return handle;
}

DosHandle openMemoryFile(const uint8_t* bytes, uint32_t size) {
    OpenFile file;
    file.bytes = bytes;
    file.size = size;
    return takeSlot(file);
}

int32_t readFile(DosHandle handle, uint8_t* buffer, uint16_t count) {
    ++emulatedPc.activity.work;
    OpenFile* file = fileOf(handle);
    if (file == nullptr) {
        return -1;
    }
    if (file->descriptor < 0) {
        uint32_t left = file->size - file->position;
        uint32_t taken = count < left ? count : left;
        // An empty memory file may have no bytes at all to point at.
        if (taken == 0) {
            return 0;
        }
        std::memcpy(buffer, file->bytes + file->position, taken);
        file->position += taken;
        return static_cast<int32_t>(taken);
    }
    // a read from a slow file system may take long: let the window answer before it
    if (hostHooks.answerWindow != nullptr) {
        hostHooks.answerWindow();
    }
    for (;;) {
        ssize_t got = read(file->descriptor, buffer, count);
        if (got >= 0) {
            return static_cast<int32_t>(got);
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

void closeFile(DosHandle handle) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) {
        return;
    }
    if (file->descriptor >= 0) {
        close(file->descriptor);
    }
    *file = OpenFile{};
}

TextStream openTextStream(const char* path) {
    for (size_t slot = 0; slot < StreamSlots; ++slot) {
        if (emulatedPc.handles.streams[slot].handle == NoHandle) {
            DosHandle handle = openFile(path);
            if (handle == NoHandle) {
                return NoStream;
            }
            if (emulatedPc.drive.appendStreamDirectory) {
                std::string hostPath;
                bool directory = false;
                if (resolveDosPath(path, hostPath, directory) ||
                    (appendApplies(path) && resolveDosPath(path, hostPath, directory, true))) {
                    emulatedPc.drive.appendDirectory = hostParentPath(hostPath);
                }
            }
            emulatedPc.handles.streams[slot] = TextStreamState{};
            emulatedPc.handles.streams[slot].handle = handle;
            emulatedPc.handles.streams[slot].opensAtStart = emulatedPc.handles.opens;
            return static_cast<TextStream>(slot);
        }
    }
    return NoStream;
}

bool readTextLine(TextStream stream, char* buffer, int limit) {
    TextStreamState* state = streamOf(stream);
    if (state == nullptr || limit <= 0) {
        return false;
    }
    int length = 0;
    while (length < limit - 1) {
        int byte = peekByte(*state);
        if (byte < 0) {
            break;
        }
        ++state->next;
        if (byte == CarriageReturn && peekByte(*state) == LineFeed) {
            // CR LF reads as LF; a lone CR stays.
            continue;
        }
        buffer[length++] = static_cast<char>(byte);
        if (byte == LineFeed) {
            break;
        }
    }
    buffer[length] = '\0';
    return length > 0;
}

void rewindTextStream(TextStream stream) {
    TextStreamState* state = streamOf(stream);
    if (state == nullptr) {
        return;
    }
    rewindFile(state->handle);
    state->length = 0;
    state->next = 0;
    state->ended = false;
    const bool filesOpened = emulatedPc.handles.opens != state->opensAtStart;
    state->opensAtStart = emulatedPc.handles.opens;
    if (hostHooks.textStreamRewound != nullptr) {
        hostHooks.textStreamRewound(filesOpened);
    }
}

void closeTextStream(TextStream stream) {
    TextStreamState* state = streamOf(stream);
    if (state == nullptr) {
        return;
    }
    closeFile(state->handle);
    state->handle = NoHandle;
}
