// The DOS conventional-memory pool (INT 21h fn 48h) and the process exit
// (fn 4Ch through the run-time exit).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "platform/system_services.h"

namespace {

constexpr uint32_t ParagraphBytes = 16;
constexpr uint32_t ConventionalBytes = 640 * 1024;

// The whole of conventional memory; the pool hands out its first part.
alignas(16) std::array<uint8_t, ConventionalBytes> conventionalMemory;
// first paragraph not yet given out
uint32_t nextParagraph = 0;

} // namespace

void resetMemoryPool(uint32_t kib) {
    nextParagraph = 0;
    emulatedPc.memory.paragraphsFree = kib * 1024 / ParagraphBytes;
}

uint8_t* allocateParagraphs(uint16_t paragraphs) {
    if (paragraphs == 0 || paragraphs > emulatedPc.memory.paragraphsFree) {
        return nullptr;
    }
    uint8_t* block =
        conventionalMemory.data() + static_cast<size_t>(nextParagraph) * ParagraphBytes;
    nextParagraph += paragraphs;
    emulatedPc.memory.paragraphsFree -= paragraphs;
    // DOS gives memory as it lies; zeroing it keeps runs repeatable.
    std::memset(block, 0, static_cast<size_t>(paragraphs) * ParagraphBytes);
    return block;
}

void exitProgram(int code) {
    if (hostHooks.programExit != nullptr) {
        hostHooks.programExit(code);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}
