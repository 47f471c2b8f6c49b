// Power-on from the environment (VISTREL_ADAPTER, VISTREL_DOS_MEMORY_KB,
// VISTREL_ROOT): the record cleared, then each block set up by the file that
// serves it.
#include "platform/power_on.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/adapter_bios.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/emulated_pc.h"
#include "platform/memory.h"
#include "platform/text_screen.h"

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
