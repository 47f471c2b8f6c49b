// Write mode 0 through the latches, Set/Reset, Bit Mask and Map Mask, and the
// port decoding that sets them up.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "platform/display_adapter.h"
#include "platform/emulated_pc.h"
#include "platform/power_on.h"
#include "platform/render.h"
#include "platform/system_services.h"

namespace {

void selectRegister(uint16_t indexPort, uint8_t index, uint8_t value) {
    outByte(indexPort, index);
    outByte(static_cast<uint16_t>(indexPort + 1), value);
}

struct WriteSetup {
    uint8_t mapMask;
    uint8_t enableSetReset;
    uint8_t setReset;
    uint8_t bitMask;
};

void program(const WriteSetup& setup) {
    selectRegister(SequencerIndexPort, MapMaskIndex, setup.mapMask);
    selectRegister(GraphicsIndexPort, EnableSetResetIndex, setup.enableSetReset);
    selectRegister(GraphicsIndexPort, SetResetIndex, setup.setReset);
    selectRegister(GraphicsIndexPort, BitMaskIndex, setup.bitMask);
}

// The reference works pixel by pixel, as the hardware's data sheet tells it.
uint8_t referencePlaneByte(const WriteSetup& setup, int plane, uint8_t latch, uint8_t old,
                           uint8_t value) {
    if (((setup.mapMask >> plane) & 1) == 0) {
        return old;
    }
    uint8_t result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        int source;
        if (((setup.bitMask >> bit) & 1) == 0) {
            source = (latch >> bit) & 1;
        } else if ((setup.enableSetReset >> plane) & 1) {
            source = (setup.setReset >> plane) & 1;
        } else {
            source = (value >> bit) & 1;
        }
        result = static_cast<uint8_t>(result | source << bit);
    }
    return result;
}

class VideoMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        powerOnPc();
        setVideoMode(18);
    }
    void fillPlanes(uint16_t offset, std::array<uint8_t, 4> bytes) {
        for (size_t plane = 0; plane < 4; ++plane) {
            emulatedPc.video.planes[plane][offset] = bytes[plane];
        }
    }
    std::array<uint8_t, 4> planesAt(uint16_t offset) {
        return {emulatedPc.video.planes[0][offset], emulatedPc.video.planes[1][offset],
                emulatedPc.video.planes[2][offset], emulatedPc.video.planes[3][offset]};
    }
};

TEST_F(VideoMemory, WriteModeZeroCases) {
    struct Case {
        const char* what;
        WriteSetup setup;
        std::array<uint8_t, 4> latched;
        uint8_t value;
        std::array<uint8_t, 4> expected;
    };
    const Case cases[] = {
        {"CPU byte to all planes",
         {0x0F, 0x00, 0x00, 0xFF},
         {0x11, 0x22, 0x33, 0x44},
         0xA5,
         {0xA5, 0xA5, 0xA5, 0xA5}},
        {"map mask keeps planes 1 and 3",
         {0x05, 0x00, 0x00, 0xFF},
         {0, 0, 0, 0},
         0xFF,
         {0xFF, 0x00, 0xFF, 0x00}},
        {"set/reset colour 9 on every pixel",
         {0x0F, 0x0F, 0x09, 0xFF},
         {0x55, 0x55, 0x55, 0x55},
         0x00,
         {0xFF, 0x00, 0x00, 0xFF}},
        {"bit mask 0x80 paints the leftmost pixel only",
         {0x0F, 0x0F, 0x0E, 0x80},
         {0x0F, 0x0F, 0x0F, 0x0F},
         0x00,
         {0x0F, 0x8F, 0x8F, 0x8F}},
        {"bit mask 0 writes the latches back",
         {0x0F, 0x0F, 0x0F, 0x00},
         {0x12, 0x34, 0x56, 0x78},
         0xFF,
         {0x12, 0x34, 0x56, 0x78}},
        {"set/reset enabled on plane 2 only",
         {0x0F, 0x04, 0x00, 0xFF},
         {0, 0, 0xFF, 0},
         0x3C,
         {0x3C, 0x3C, 0x00, 0x3C}},
        {"mask and map mask together",
         {0x02, 0x00, 0x00, 0x0F},
         {0xF0, 0xF0, 0xF0, 0xF0},
         0x05,
         {0xF0, 0xF5, 0xF0, 0xF0}},
    };
    for (const Case& c : cases) {
        fillPlanes(100, c.latched);
        readVideoByte(100);
        program(c.setup);
        writeVideoByte(100, c.value);
        EXPECT_EQ(planesAt(100), c.expected) << c.what;
    }
}

TEST_F(VideoMemory, EveryRegisterSettingMatchesThePixelByPixelReference) {
    const std::array<uint8_t, 4> latched = {0x96, 0x3C, 0xF0, 0x0F};
    const std::array<uint8_t, 4> before = {0x00, 0xFF, 0x55, 0xAA};
    for (int mapMask = 0; mapMask < 16; ++mapMask) {
        for (int enable = 0; enable < 16; ++enable) {
            for (int colour = 0; colour < 16; ++colour) {
                for (uint8_t bitMask : {0x00, 0xFF, 0xA5, 0x81}) {
                    for (uint8_t value : {0x00, 0xFF, 0x6E}) {
                        WriteSetup setup{static_cast<uint8_t>(mapMask),
                                         static_cast<uint8_t>(enable), static_cast<uint8_t>(colour),
                                         bitMask};
                        fillPlanes(7, latched);
                        readVideoByte(7);
                        fillPlanes(7, before);
                        program(setup);
                        writeVideoByte(7, value);
                        for (int plane = 0; plane < 4; ++plane) {
                            uint8_t expected = referencePlaneByte(
                                setup, plane, latched[static_cast<size_t>(plane)],
                                before[static_cast<size_t>(plane)], value);
                            ASSERT_EQ(emulatedPc.video.planes[static_cast<size_t>(plane)][7],
                                      expected)
                                << "map mask " << mapMask << " enable " << enable << " colour "
                                << colour << " bit mask " << int(bitMask) << " value " << int(value)
                                << " plane " << plane;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(VideoMemory, ReadLoadsLatchesAndReturnsPlaneZero) {
    fillPlanes(0x1234, {0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(readVideoByte(0x1234), 0x01);
    EXPECT_EQ(emulatedPc.graphics.latches, (std::array<uint8_t, 4>{0x01, 0x02, 0x03, 0x04}));
}

TEST_F(VideoMemory, BlockMoveUsesTheLatchesOfTheLastRead) {
    fillPlanes(0, {0xFF, 0xFF, 0xFF, 0xFF});
    readVideoByte(0);
    program({0x0F, 0x00, 0x00, 0xF0});
    const uint8_t row[3] = {0x00, 0x00, 0x00};
    writeVideoBlock(0xFFFF, row, 3); // wraps to offsets 0 and 1
    EXPECT_EQ(emulatedPc.video.planes[2][0xFFFF], 0x0F);
    EXPECT_EQ(emulatedPc.video.planes[2][0], 0x0F);
    EXPECT_EQ(emulatedPc.video.planes[2][1], 0x0F);
}

TEST_F(VideoMemory, ModeSetClearsPlanesAndRestoresWriteMode) {
    program({0x01, 0x0F, 0x05, 0x10});
    emulatedPc.video.planes[3][500] = 0xFF;
    selectRegister(CrtIndexPort, StartAddressHighIndex, 0x12);
    setVideoMode(16);
    EXPECT_EQ(emulatedPc.video.planes[3][500], 0);
    EXPECT_EQ(emulatedPc.display.visibleLines, 350);
    EXPECT_EQ(emulatedPc.crtc.startAddress, 0);
    writeVideoByte(0, 0xC3);
    EXPECT_EQ(planesAt(0), (std::array<uint8_t, 4>{0xC3, 0xC3, 0xC3, 0xC3}));
    setVideoMode(115);
    EXPECT_EQ(emulatedPc.display.visibleLines, 480);
}

TEST_F(VideoMemory, PortsReachTheirRegisters) {
    selectRegister(CrtIndexPort, StartAddressHighIndex, 0x1F);
    selectRegister(CrtIndexPort, StartAddressLowIndex, 0x40);
    EXPECT_EQ(emulatedPc.crtc.startAddress, 0x1F40);

    // Input Status 1 resets the flip-flop, so the next 3C0h byte is an address.
    outByte(AttributeAddressPort, 3);
    inByte(InputStatus1Port);
    outByte(AttributeAddressPort, 5);
    outByte(AttributeAddressPort, 0x3F);
    EXPECT_EQ(emulatedPc.attribute.palette[5], 0x3F);
    EXPECT_EQ(emulatedPc.attribute.palette[3], 3);
    EXPECT_EQ(emulatedPc.attribute.address & PaletteAddressSource, 0) << "screen off while loading";
    inByte(InputStatus1Port);
    outByte(AttributeAddressPort, PaletteAddressSource);
    EXPECT_NE(emulatedPc.attribute.address & PaletteAddressSource, 0);
}

// A second power-on starts from the same machine as the first: the ports'
// toggling status and the memory pool's next block inherit nothing.
TEST_F(VideoMemory, PowerOnResetsTheStatusToggleAndTheMemoryPool) {
    const uint8_t firstRead = inByte(InputStatus1Port);
    const uint8_t* firstBlock = allocateParagraphs(1);
    ASSERT_NE(firstBlock, nullptr);
    // An odd number of reads leaves the toggle the other way round.
    inByte(InputStatus1Port);
    inByte(InputStatus1Port);
    allocateParagraphs(1);
    powerOnPc();
    EXPECT_EQ(inByte(InputStatus1Port), firstRead);
    EXPECT_EQ(allocateParagraphs(1), firstBlock);
}

TEST_F(VideoMemory, DisplayShowsPlanesFromTheStartAddressThroughThePalette) {
    static DisplayFrame frame;
    emulatedPc.video.planes[0][80] = 0x80; // line 1, leftmost pixel: colour 1
    emulatedPc.video.planes[3][80] = 0x80; //   and 8: colour 9
    const uint8_t palette[17] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 33, 10, 11, 12, 13, 14, 15, 0};
    setPaletteBlock(palette);
    renderDisplay(frame, false);
    EXPECT_EQ(frame.height, 480);
    EXPECT_EQ(frame.pixels[640], 33);
    selectRegister(CrtIndexPort, StartAddressLowIndex, 80);
    renderDisplay(frame, false);
    EXPECT_EQ(frame.pixels[0], 33);
    EXPECT_EQ(frame.pixels[1], 0);
    inByte(InputStatus1Port);
    outByte(AttributeAddressPort, 0);
    renderDisplay(frame, false);
    EXPECT_EQ(frame.pixels[0], 0) << "video output off shows black";
}

TEST_F(VideoMemory, EveryPixelOfALineTakesItsFourPlaneBits) {
    static DisplayFrame frame;
    const uint8_t palette[17] = {0, 11, 22, 33, 44, 55, 6, 17, 28, 39, 50, 61, 12, 23, 34, 45, 0};
    setPaletteBlock(palette);
    // Every plane byte value appears in every plane, at different places.
    for (size_t plane = 0; plane < 4; ++plane) {
        for (size_t offset = 0; offset < 80 * 4; ++offset) {
            emulatedPc.video.planes[plane][offset] =
                static_cast<uint8_t>(offset * (2 * plane + 1) + plane * 37);
        }
    }
    renderDisplay(frame, false);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 640; ++x) {
            size_t offset = static_cast<size_t>(y * 80 + x / 8);
            int colour = 0;
            for (size_t plane = 0; plane < 4; ++plane) {
                colour |= ((emulatedPc.video.planes[plane][offset] >> (7 - x % 8)) & 1) << plane;
            }
            ASSERT_EQ(frame.pixels[static_cast<size_t>(y * 640 + x)], palette[colour])
                << x << "," << y;
        }
    }
}

TEST(EgaColours, EverySixBitValueHasItsFourLevels) {
    for (int ega = 0; ega < 64; ++ega) {
        const int levels[4] = {0, 85, 170, 255};
        auto gun = [ega, &levels](int primary, int secondary) {
            return levels[((ega & primary) ? 2 : 0) + ((ega & secondary) ? 1 : 0)];
        };
        uint32_t expected = static_cast<uint32_t>(gun(4, 32) << 16 | gun(2, 16) << 8 | gun(1, 8));
        EXPECT_EQ(egaToRgb(static_cast<uint8_t>(ega)), expected) << "EGA colour " << ega;
    }
}

TEST(AdapterRom, OnlyVegaIdentifiesItselfAndSetsTheFourHundredEightyLineMode) {
    for (const char* kind : {"vga", "ega", "vega"}) {
        setenv("VISTREL_ADAPTER", kind, 1);
        powerOnPc();
        char text[17] = {};
        for (uint16_t i = 0; i < 16; ++i) {
            text[i] = static_cast<char>(readRomByte(static_cast<uint16_t>(0x2A + i)));
        }
        bool vega = std::string(kind) == "vega";
        EXPECT_EQ(std::string(text) == "VEGA BIOS Code, ", vega) << kind;
        EXPECT_EQ((readRomByte(0x3FFE) & 1) != 0, vega) << kind;
        uint8_t table[64] = {};
        callRomEntry(readRomWord(0x28), 9, CrtIndexPort, table);
        EXPECT_EQ(emulatedPc.display.graphics && emulatedPc.display.visibleLines == 480, vega)
            << kind;
    }
    unsetenv("VISTREL_ADAPTER");
}

} // namespace
