// The adapter's BIOS: the palette and EGA-information calls of INT 10h, the
// ROM at C000h (with the VEGA card's identification and 480-line entry), the
// BIOS data area, and CLI/STI.
#include "platform/adapter_bios.h"

#include <cstring>

#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/video_memory.h"

namespace {

// Offsets in the ROM at C000h.
constexpr uint16_t RomSignatureOffset = 0x0000;  // 55h AAh, then the size in 512-byte blocks
constexpr uint16_t VegaEntryWordOffset = 0x0028; // offset of the extended-mode entry
constexpr uint16_t VegaTextOffset = 0x002A;      // "VEGA BIOS Code, "
constexpr uint16_t VegaFlagsOffset = 0x3FFE;     // bit 0: the 480-line mode exists
constexpr uint16_t VegaEntryOffset = 0x0100;     // where our entry sits
constexpr uint8_t Vega480LineModeBit = 0x01;
constexpr uint8_t FarReturn = 0xCB;
// AX of the entry's call that sets 640 x 480 in 16 colours.
constexpr uint16_t Vega480Function = 9;
// The mode byte our ROM's 480-line mode leaves, as the program names it.
constexpr uint8_t Vega480ModeNumber = 255;
constexpr char VegaText[] = "VEGA BIOS Code, ";
constexpr char OtherAdapterText[] = "IBM COMPATIBLE ";

void putRomText(uint16_t offset, const char* text) {
    std::memcpy(emulatedPc.rom.bytes.data() + offset, text, std::strlen(text));
}

} // namespace

void loadAdapterRom() {
    emulatedPc.rom.bytes.fill(0);
    emulatedPc.rom.bytes[RomSignatureOffset] = 0x55;
    emulatedPc.rom.bytes[RomSignatureOffset + 1] = 0xAA;
    emulatedPc.rom.bytes[RomSignatureOffset + 2] =
        static_cast<uint8_t>(emulatedPc.rom.bytes.size() / 512);
    if (emulatedPc.display.adapter != AdapterKind::Vega) {
        putRomText(VegaTextOffset, OtherAdapterText);
        return;
    }
    putRomText(VegaTextOffset, VegaText);
    emulatedPc.rom.bytes[VegaEntryWordOffset] = static_cast<uint8_t>(VegaEntryOffset & 0xFF);
    emulatedPc.rom.bytes[VegaEntryWordOffset + 1] = static_cast<uint8_t>(VegaEntryOffset >> 8);
    emulatedPc.rom.bytes[VegaEntryOffset] = FarReturn;
    emulatedPc.rom.bytes[VegaFlagsOffset] = Vega480LineModeBit;
}

void setPaletteBlock(const uint8_t block[17]) {
    ++emulatedPc.activity.work;
    for (size_t i = 0; i < emulatedPc.attribute.palette.size(); ++i) {
        emulatedPc.attribute.palette[i] = block[i] & VgaAttribute::ColourBits;
    }
    if (hostHooks.paletteLoaded != nullptr) {
        hostHooks.paletteLoaded();
    }
}

uint8_t egaInformation() {
    return 0;
}

uint8_t readRomByte(uint16_t offset) {
    return offset < emulatedPc.rom.bytes.size() ? emulatedPc.rom.bytes[offset] : 0xFF;
}

uint16_t readRomWord(uint16_t offset) {
    return static_cast<uint16_t>(readRomByte(offset) |
                                 readRomByte(static_cast<uint16_t>(offset + 1)) << 8);
}

void callRomEntry(uint16_t offset, uint16_t ax, uint16_t, const uint8_t*) {
    ++emulatedPc.activity.work;
    // Only the VEGA ROM has an entry there; on any other card the far call
    // would land in nothing we model, so it changes nothing.
    if (emulatedPc.display.adapter == AdapterKind::Vega && offset == VegaEntryOffset &&
        ax == Vega480Function) {
        setGraphicsMode(Vega480ModeNumber, 480);
    }
}

void writeBiosDataWord(uint16_t offset, uint16_t value) {
    writeBiosDataByte(offset, static_cast<uint8_t>(value & 0xFF));
    writeBiosDataByte(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void writeBiosDataByte(uint16_t offset, uint8_t value) {
    ++emulatedPc.activity.work;
    if (offset < emulatedPc.biosData.bytes.size()) {
        emulatedPc.biosData.bytes[offset] = value;
    }
}

void disableInterrupts() {}
void enableInterrupts() {}
