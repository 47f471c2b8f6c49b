// The process-wide emulated PC, its power-on from the environment, and the
// colour levels of the EGA palette.
#include "platform/emulated_pc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host_hooks.h"
#include "platform/machine.h"

EmulatedPc emulatedPc;
HostHooks hostHooks;

// Black, blue, green, cyan, red, magenta, brown (secondary green with red),
// light grey, then the eight bright colours; border black.
const std::array<uint8_t, 17> DefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7, 56,
                                                57, 58, 59, 60, 61, 62, 63, 0};

namespace {

// 640 KiB of conventional memory less what DOS, the drivers and the program's
// own code and data take.
constexpr uint32_t DefaultPoolKib = 640 - 80;
constexpr uint32_t ConventionalKib = 640;
constexpr uint8_t PowerOnTextMode = 3;
// BIOS data area: the last text row.
constexpr size_t LastRowByteOffset = 0x84;
constexpr uint8_t TextRowsLess1 = 24;

[[noreturn]] void refuseSetting(const char* name, const char* value, const char* expected) {
    std::fprintf(stderr, "vistrel: %s=%s is not valid (%s)\n", name, value, expected);
    std::exit(2);
}

AdapterKind adapterFromEnvironment() {
    const char* value = std::getenv("VISTREL_ADAPTER");
    if (value == nullptr || *value == '\0' || std::strcmp(value, "vga") == 0) {
        return AdapterKind::Vga;
    }
    if (std::strcmp(value, "ega") == 0) {
        return AdapterKind::Ega;
    }
    if (std::strcmp(value, "vega") == 0) {
        return AdapterKind::Vega;
    }
    refuseSetting("VISTREL_ADAPTER", value, "vga, ega or vega");
}

uint32_t poolKibFromEnvironment() {
    const char* value = std::getenv("VISTREL_DOS_MEMORY_KB");
    if (value == nullptr || *value == '\0') {
        return DefaultPoolKib;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long kib = std::strtoul(value, &end, 10);
    if (errno != 0 || *end != '\0' || *value == '-' || kib > ConventionalKib) {
        refuseSetting("VISTREL_DOS_MEMORY_KB", value, "a number of KiB, 0 to 640");
    }
    return static_cast<uint32_t>(kib);
}

} // namespace

void powerOnPc() {
    closeAllFiles();
    emulatedPc = EmulatedPc{};
    emulatedPc.display.adapter = adapterFromEnvironment();
    // The BIOS leaves colour text mode 3 after its self test.
    setTextMode(PowerOnTextMode);
    emulatedPc.biosData.bytes[LastRowByteOffset] = TextRowsLess1;
    loadAdapterRom();
    resetMemoryPool(poolKibFromEnvironment());
    const char* root = std::getenv("VISTREL_ROOT");
    if (root == nullptr || *root == '\0') {
        root = "/";
    }
    if (!mountDriveC(root)) {
        std::fprintf(stderr, "vistrel: VISTREL_ROOT=%s is not a directory\n", root);
        std::exit(2);
    }
}

uint32_t egaToRgb(uint8_t ega) {
    // Primary bits weigh 170, secondary 85: four levels per gun.
    auto level = [ega](int primaryBit, int secondaryBit) -> uint32_t {
        return ((ega >> primaryBit) & 1U) * 170U + ((ega >> secondaryBit) & 1U) * 85U;
    };
    return (level(2, 5) << 16) | (level(1, 4) << 8) | level(0, 3);
}
