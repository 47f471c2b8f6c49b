// The DOS conventional-memory pool (INT 21h fn 48h) and the process exit
// (fn 4Ch through the run-time exit).
#include "platform/memory.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"

namespace {

constexpr uint32_t ParagraphBytes = 16;
constexpr uint32_t ConventionalBytes = 640 * 1024;

// The whole of conventional memory; the pool hands out its first part. Its
// bytes are no state a power-on must reset: every block is zeroed as it is
// given out.
alignas(16) std::array<uint8_t, ConventionalBytes> conventionalMemory;

} // namespace

void resetMemoryPool(uint32_t kib) {
    emulatedPc.memory.nextParagraph = 0;
    emulatedPc.memory.paragraphsFree = kib * 1024 / ParagraphBytes;
}

uint8_t* allocateParagraphs(uint16_t paragraphs) {
    if (paragraphs == 0 || paragraphs > emulatedPc.memory.paragraphsFree) {
        return nullptr;
    }
    uint8_t* block = conventionalMemory.data() +
                     static_cast<size_t>(emulatedPc.memory.nextParagraph) * ParagraphBytes;
    emulatedPc.memory.nextParagraph += paragraphs;
    emulatedPc.memory.paragraphsFree -= paragraphs;
    // DOS gives memory as it lies; zeroing it keeps runs repeatable.
    std::memset(block, 0, static_cast<size_t>(paragraphs) * ParagraphBytes);
    return block;
}

void exitProgram(int code) {
    if (hostHooks.programEnds != nullptr) {
        const StandardOutput& output = emulatedPc.output;
        hostHooks.programEnds(output.lineUnanswered ? output.lastLine.c_str() : "", code);
    }
    if (hostHooks.programExit != nullptr) {
        hostHooks.programExit(code);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}
