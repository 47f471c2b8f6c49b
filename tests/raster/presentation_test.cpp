// Display modes, the VEGA mode and the presentation of a buffered picture
// through the emulated adapter.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "colour/dither.h"
#include "colour/palette_mapping.h"
#include "platform/display_adapter.h"
#include "raster/scrolling.h"
#include "raster_fixture.h"
#include "viewer/settings.h"

namespace {

using Presentation = RasterTest;

void prepareBuffered(uint16_t width, uint16_t height, uint8_t flags = ToBuffer) {
    prepareImageOutput(width, height, 0, width, 0, height, false, flags);
}

// Buffer line b, plane p holds the byte (3 b + p + 1) mod 256 throughout.
void fillBufferByLine() {
    for (uint32_t b = 0; b < 480; ++b)
        for (uint32_t p = 0; p < 4; ++p)
            std::memset(testImageBuffer + b * 320 + p * 80,
                        static_cast<int>((3 * b + p + 1) & 0xFF), 80);
}

uint8_t lineByte(uint32_t b, uint32_t p) {
    return static_cast<uint8_t>((3 * b + p + 1) & 0xFF);
}

// A mode set clears video memory: a marker beyond the 480 lines the copy
// reaches that survives shows that none happened.
constexpr size_t MarkerOffset = 0xF000;
void putMarker() {
    emulatedPc.video.planes[0][MarkerOffset] = 0x5A;
}
bool markerKept() {
    return emulatedPc.video.planes[0][MarkerOffset] == 0x5A;
}

TEST_F(Presentation, ModeIsSetOnlyWhenItChangesOrAfterForceMode) {
    prepareBuffered(640, 480);
    showBufferedPicture();
    EXPECT_EQ(emulatedPc.display.mode, 16);
    EXPECT_EQ(outputGeometry.currentVideoMode, 16);
    putMarker();
    prepareBuffered(640, 480);
    showBufferedPicture();
    EXPECT_TRUE(markerKept()) << "same mode: not set again";
    prepareBuffered(640, 480, ToBuffer | ForceMode);
    showBufferedPicture();
    EXPECT_FALSE(markerKept()) << "ForceMode: set again";

    // Straight onto the screen, the first image sets the mode, a later one doesn't.
    setRasterDisplayMode(18);
    prepareImageOutput(640, 480, 0, 1, 0, 1, false, 0);
    EXPECT_EQ(emulatedPc.display.mode, 18);
    putMarker();
    prepareImageOutput(640, 480, 0, 1, 0, 1, false, 0);
    prepareImageOutput(640, 480, 0, 1, 0, 1, false, LaterImage);
    EXPECT_TRUE(markerKept());
}

TEST_F(Presentation, CopyFollowsTheStorageLayout) {
    struct Row {
        uint16_t width, height;
        DisplayMode mode;
        // screen line s shows buffer line sourceOf(s); lines from shownLines on stay clear
        int lineFactor;
        uint32_t shownLines;
    };
    const Row rows[] = {
        {320, 200, 16, 1, 480}, // blocks: buffer lines 0-479 as they are
        {640, 200, 16, 2, 480}, // doubled lines: 240 buffer lines twice each
        {640, 200, NoExpansion, 2, 350}, {640, 480, 16, 1, 480}, {640, 350, 16, 1, 350},
    };
    for (const Row& r : rows) {
        setRasterDisplayMode(r.mode);
        prepareBuffered(r.width, r.height);
        fillBufferByLine();
        for (auto& plane : emulatedPc.video.planes)
            std::fill(plane.begin(), plane.end(), 0);
        showBufferedPicture();
        for (uint32_t s = 0; s < 480; ++s)
            for (uint32_t p = 0; p < 4; ++p) {
                const uint8_t expected =
                    s < r.shownLines ? lineByte(s / static_cast<uint32_t>(r.lineFactor), p) : 0;
                ASSERT_EQ(emulatedPc.video.planes[p][s * 80], expected)
                    << r.width << "x" << r.height << " mode " << int(r.mode) << " line " << s
                    << " plane " << p;
                ASSERT_EQ(emulatedPc.video.planes[p][s * 80 + 79], expected);
            }
    }
}

TEST_F(Presentation, ShowResetsRegistersAndLoadsThePaletteLast) {
    prepareBuffered(640, 480);
    outByte(CrtIndexPort, StartAddressHighIndex);
    outByte(CrtDataPort, 0x12);
    for (int k = 0; k < 16; ++k)
        PaletteRegisters[k] = static_cast<uint8_t>(63 - k);
    PaletteRegisters[16] = 0;
    enableSetReset();
    showBufferedPicture();
    EXPECT_EQ(emulatedPc.crtc.startAddress, 0);
    EXPECT_EQ(emulatedPc.graphics.enableSetReset, 0);
    EXPECT_EQ(emulatedPc.graphics.bitMask, 0xFF);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(emulatedPc.attribute.palette[static_cast<size_t>(k)], 63 - k);
}

// Reads of the protected buffer fault; each fault notes the palette then.
std::atomic<int> copyReads = 0;
std::atomic<int> readsWithPaletteShown = 0;

void noteRead(int, siginfo_t* info, void*) {
    ++copyReads;
    for (uint8_t value : emulatedPc.attribute.palette)
        if (value != 0) {
            ++readsWithPaletteShown;
            break;
        }
    const long page = sysconf(_SC_PAGESIZE);
    auto address = reinterpret_cast<uintptr_t>(info->si_addr) & ~static_cast<uintptr_t>(page - 1);
    mprotect(reinterpret_cast<void*>(address), static_cast<size_t>(page), PROT_READ | PROT_WRITE);
}

TEST_F(Presentation, PaletteIsBlackWhileTheBufferIsCopied) {
    prepareBuffered(640, 480);
    fillBufferByLine();
    for (int k = 0; k < 16; ++k)
        PaletteRegisters[k] = static_cast<uint8_t>(k + 1);
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_sigaction = noteRead;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &action, &previous);
    copyReads = 0;
    readsWithPaletteShown = 0;
    ASSERT_EQ(mprotect(testImageBuffer, PlanarImageBufferBytes, PROT_NONE), 0);
    showBufferedPicture();
    mprotect(testImageBuffer, sizeof testImageBuffer, PROT_READ | PROT_WRITE);
    sigaction(SIGSEGV, &previous, nullptr);
    EXPECT_GE(copyReads, static_cast<int>(PlanarImageBufferBytes / sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(readsWithPaletteShown, 0);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(emulatedPc.attribute.palette[static_cast<size_t>(k)], k + 1);
}

TEST_F(Presentation, ScrollLimitByModeAndHeight) {
    struct Row {
        DisplayMode mode;
        uint16_t width, height;
        uint8_t shownMode;
        uint16_t limit;
    };
    const Row rows[] = {
        {16, 320, 200, 16, 50},
        {18, 320, 200, 18, 0},
        {18, 640, 350, 16, 0},
        {16, 640, 480, 16, 130},
        {16, 640, 600, 16, 130},
        {NoExpansion, 640, 200, 16, 0},
        {NoExpansion, 640, 480, 16, 0},
        {16, 640, 351, 16, 1},
        // The VEGA mode asked for on a card without its ROM: mode 16's 350 lines.
        {VegaMode480, 640, 480, 16, 130},
        {VegaMode480, 320, 200, 16, 50},
    };
    for (const Row& r : rows) {
        setRasterDisplayMode(r.mode);
        prepareBuffered(r.width, r.height);
        showBufferedPicture();
        EXPECT_EQ(emulatedPc.display.mode, r.shownMode)
            << int(r.mode) << " " << r.width << "x" << r.height;
        EXPECT_EQ(scrollLimit, r.limit) << int(r.mode) << " " << r.width << "x" << r.height;
    }
}

constexpr uint16_t VegaText = 0x002A;
constexpr uint16_t VegaFlags = 0x3FFE;

void loadVegaRom() {
    const char text[] = "VEGA BIOS Code, ";
    for (uint16_t i = 0; i < 16; ++i)
        emulatedPc.rom.bytes[VegaText + i] = static_cast<uint8_t>(text[i]);
    emulatedPc.rom.bytes[VegaFlags] = 0x01;
}

TEST_F(Presentation, VegaDetectedOnlyWithItsTextAndFlag) {
    loadVegaRom();
    EXPECT_EQ(detectVega(), 1);
    for (uint16_t i = 0; i < 16; ++i) {
        loadVegaRom();
        emulatedPc.rom.bytes[VegaText + i] ^= 0x20;
        EXPECT_EQ(detectVega(), 0) << "character " << i << " changed";
    }
    loadVegaRom();
    emulatedPc.rom.bytes[VegaFlags] = 0xFE;
    EXPECT_EQ(detectVega(), 0) << "flag bit 0 clear";
}

TEST_F(Presentation, VegaModeSetsTheBiosTextFieldsAndShowsTheScreen) {
    setenv("VISTREL_ADAPTER", "vega", 1);
    powerOnPc();
    unsetenv("VISTREL_ADAPTER");
    ASSERT_EQ(detectVega(), 1);
    setRasterDisplayMode(VegaMode480);
    prepareBuffered(640, 480);
    emulatedPc.attribute.address = 0;
    showBufferedPicture();
    EXPECT_EQ(emulatedPc.display.visibleLines, 480);
    EXPECT_EQ(emulatedPc.biosData.bytes[0x4A] | emulatedPc.biosData.bytes[0x4B] << 8, 80);
    EXPECT_EQ(emulatedPc.biosData.bytes[0x84], 33);
    EXPECT_NE(emulatedPc.attribute.address & PaletteAddressSource, 0);
    EXPECT_EQ(scrollLimit, 0);
    EXPECT_EQ(VegaModeTable[9], 0xAB);
    EXPECT_EQ(VegaModeTable[63], 0xFF);
}

TEST_F(Presentation, StartUpPatternsAreSolidBlocks) {
    initPatternTable();
    const std::pair<int, uint16_t> rows[] = {
        {0, 0x0000}, {1, 0x1111}, {15, 0xFFFF}, {16, 0x1110}, {255, 0xFFEF}};
    for (auto [index, pattern] : rows)
        EXPECT_EQ(PixelPatternTable[index], pattern) << "entry " << index;
}

} // namespace
