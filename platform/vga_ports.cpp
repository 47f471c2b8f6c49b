// The adapter's I/O ports: Sequencer, Graphics Controller and CRT Controller
// index/data pairs, Input Status 1 and the Attribute Controller's flip-flop.
#include "platform/vga_ports.h"

#include <cstddef>

#include "platform/emulated_pc.h"

namespace {

constexpr uint8_t PlaneBits = 0x0F;
// Attribute Controller register numbers below the address source bit.
constexpr uint8_t AttributeIndexBits = 0x1F;
constexpr uint8_t OverscanIndex = 0x11;
constexpr size_t OverscanSlot = 16;
// Input Status 1: display enable and vertical retrace, toggled on each read so
// that a program waiting for either edge never hangs.
constexpr uint8_t DisplayInactiveBit = 0x01;
constexpr uint8_t VerticalRetraceBit = 0x08;

void writeSequencer(uint8_t value) {
    if (emulatedPc.sequencer.index == MapMaskIndex) {
        emulatedPc.sequencer.mapMask = value & PlaneBits;
    }
}

void writeGraphics(uint8_t value) {
    switch (emulatedPc.graphics.index) {
    case SetResetIndex:
        emulatedPc.graphics.setReset = value & PlaneBits;
        break;
    case EnableSetResetIndex:
        emulatedPc.graphics.enableSetReset = value & PlaneBits;
        break;
    case BitMaskIndex:
        emulatedPc.graphics.bitMask = value;
        break;
    default:
        // Rotation, read map and mode stay as a mode set leaves them.
        break;
    }
}

uint8_t readGraphics() {
    switch (emulatedPc.graphics.index) {
    case SetResetIndex:
        return emulatedPc.graphics.setReset;
    case EnableSetResetIndex:
        return emulatedPc.graphics.enableSetReset;
    case BitMaskIndex:
        return emulatedPc.graphics.bitMask;
    default:
        return 0;
    }
}

void writeCrtc(uint8_t value) {
    uint16_t start = emulatedPc.crtc.startAddress;
    switch (emulatedPc.crtc.index) {
    case StartAddressHighIndex:
        emulatedPc.crtc.startAddress = static_cast<uint16_t>((start & 0x00FF) | (value << 8));
        break;
    case StartAddressLowIndex:
        emulatedPc.crtc.startAddress = static_cast<uint16_t>((start & 0xFF00) | value);
        break;
    default:
        break;
    }
}

uint8_t readCrtc() {
    switch (emulatedPc.crtc.index) {
    case StartAddressHighIndex:
        return static_cast<uint8_t>(emulatedPc.crtc.startAddress >> 8);
    case StartAddressLowIndex:
        return static_cast<uint8_t>(emulatedPc.crtc.startAddress);
    default:
        return 0;
    }
}

void writeAttribute(uint8_t value) {
    VgaAttribute& attribute = emulatedPc.attribute;
    if (!attribute.expectData) {
        attribute.address = value;
        attribute.expectData = true;
        return;
    }
    attribute.expectData = false;
    uint8_t index = attribute.address & AttributeIndexBits;
    if (index < OverscanSlot) {
        attribute.palette[index] = value & VgaAttribute::ColourBits;
    } else if (index == OverscanIndex) {
        attribute.palette[OverscanSlot] = value & VgaAttribute::ColourBits;
    }
}

} // namespace

void outByte(uint16_t port, uint8_t value) {
    ++emulatedPc.activity.work;
    switch (port) {
    case SequencerIndexPort:
        emulatedPc.sequencer.index = value;
        break;
    case SequencerDataPort:
        writeSequencer(value);
        break;
    case GraphicsIndexPort:
        emulatedPc.graphics.index = value;
        break;
    case GraphicsDataPort:
        writeGraphics(value);
        break;
    case CrtIndexPort:
        emulatedPc.crtc.index = value;
        break;
    case CrtDataPort:
        writeCrtc(value);
        break;
    case AttributeAddressPort:
        writeAttribute(value);
        break;
    default:
        break;
    }
}

uint8_t inByte(uint16_t port) {
    ++emulatedPc.activity.work;
    switch (port) {
    case SequencerIndexPort:
        return emulatedPc.sequencer.index;
    case SequencerDataPort:
        return emulatedPc.sequencer.index == MapMaskIndex ? emulatedPc.sequencer.mapMask : 0;
    case GraphicsIndexPort:
        return emulatedPc.graphics.index;
    case GraphicsDataPort:
        return readGraphics();
    case CrtIndexPort:
        return emulatedPc.crtc.index;
    case CrtDataPort:
        return readCrtc();
    case InputStatus1Port:
        emulatedPc.attribute.expectData = false;
        emulatedPc.inputStatus.status ^= DisplayInactiveBit | VerticalRetraceBit;
        return emulatedPc.inputStatus.status;
    case AttributeAddressPort:
        return emulatedPc.attribute.address;
    default:
        return 0xFF;
    }
}

void writeIndexed(uint16_t indexPort, uint8_t index, uint8_t value) {
    outByte(indexPort, index);
    outByte(static_cast<uint16_t>(indexPort + 1), value);
}
