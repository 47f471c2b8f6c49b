// Display modes, the VEGA 480-line mode, and the presentation of a picture
// decoded into the planar image buffer.
#include "raster/presentation.h"

#include "colour/palette_mapping.h"
#include "platform/display_adapter.h"
#include "platform/system_services.h"
#include "raster/image_output.h"

DisplayMode rasterDisplayMode = 16;
uint16_t scrollLimit = 0;

extern const std::array<uint8_t, 64> VegaModeTable = {
    // text columns, rows - 1, character height, video buffer size B400h
    0x50, 0x18, 0x0E, 0x00, 0xB4,
    // Sequencer registers 1-4
    0x01, 0x0F, 0x00, 0x06,
    // Miscellaneous Output
    0xAB,
    // CRT Controller registers 00h-18h
    0x64, 0x4F, 0x53, 0x21, 0x53, 0x00, 0xF0, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xE0, 0x2C, 0xDF, 0x28, 0x0F, 0xE1, 0x0C, 0xE3, 0xFF,
    // Attribute Controller registers 00h-13h
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x01, 0x00, 0x0F, 0x00,
    // Graphics Controller registers 0-8
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};

namespace {

constexpr uint16_t EgaVisibleLines = 350;
constexpr uint16_t VgaVisibleLines = 480;
constexpr uint8_t AllPlanes = 0x0F;
constexpr uint8_t EveryPixel = 0xFF;
constexpr int PlaneCount = 4;

// The VEGA ROM at C000h.
constexpr uint16_t VegaEntryPointer = 0x0028;
constexpr uint16_t VegaIdentification = 0x002A;
constexpr uint16_t VegaCapabilities = 0x3FFE;
constexpr uint8_t VegaHas480Lines = 0x01;
constexpr char VegaText[] = "VEGA BIOS Code, ";
constexpr uint16_t VegaTextLength = sizeof VegaText - 1;
constexpr uint16_t VegaSetModeFunction = 9;
constexpr uint16_t CrtControllerBase = 0x3D4;
// BIOS data area fields the VEGA mode must state itself.
constexpr uint16_t BiosTextColumns = 0x004A;
constexpr uint16_t BiosTextRowsLessOne = 0x0084;
constexpr uint16_t VegaTextColumns = 80;
constexpr uint8_t VegaTextRowsLessOne = 33;

void blankPalette() {
    static constexpr uint8_t black[17] = {};
    setPaletteBlock(black);
}

void copyLineToScreen(uint32_t bufferLine, uint32_t screenLine) {
    const uint8_t* source = PlanarImageBuffer + bufferLine * BufferLineBytes;
    const auto target = static_cast<uint16_t>(screenLine * BytesPerScreenLine);
    for (int p = 0; p < PlaneCount; ++p) {
        writeIndexed(SequencerIndexPort, MapMaskIndex, static_cast<uint8_t>(1u << p));
        writeVideoBlock(target, source + p * BytesPerScreenLine, BytesPerScreenLine);
    }
}

} // namespace

void setRasterDisplayMode(DisplayMode mode) {
    rasterDisplayMode = mode;
}

void setModeIfChanged() {
    OutputGeometry& g = outputGeometry;
    if (g.videoMode == g.currentVideoMode)
        return;
    g.currentVideoMode = g.videoMode;
    if (g.videoMode == VegaMode480)
        vegaMode480();
    else
        setVideoMode(g.videoMode);
}

void computeScrollLimit() {
    const int visible =
        outputGeometry.currentVideoMode == EgaMode ? EgaVisibleLines : VgaVisibleLines;
    const int beyond = outputGeometry.screenLinesUsed - visible;
    scrollLimit = static_cast<uint16_t>(beyond > 0 ? beyond : 0);
}

void showBufferedPicture() {
    const OutputGeometry& g = outputGeometry;
    setModeIfChanged();
    // Black first: the old picture vanishes at once and the copy is never seen.
    blankPalette();
    writeIndexed(GraphicsIndexPort, EnableSetResetIndex, 0);
    writeIndexed(GraphicsIndexPort, BitMaskIndex, EveryPixel);
    writeIndexed(SequencerIndexPort, MapMaskIndex, AllPlanes);
    writeIndexed(CrtIndexPort, StartAddressHighIndex, 0);
    writeIndexed(CrtIndexPort, StartAddressLowIndex, 0);
    computeScrollLimit();
    if (g.blockMode) {
        for (uint32_t b = 0; b < 2u * g.logicalLines; ++b)
            copyLineToScreen(b, b);
    } else if (g.doubleLines) {
        for (uint32_t b = 0; b < g.logicalLines; ++b) {
            copyLineToScreen(b, 2 * b);
            copyLineToScreen(b, 2 * b + 1);
        }
    } else {
        for (uint32_t b = 0; b < g.logicalLines; ++b)
            copyLineToScreen(b, b);
    }
    setPaletteRegisters();
}

bool detectVega() {
    if (egaInformation() != 0)
        return false;
    for (uint16_t i = 0; i < VegaTextLength; ++i)
        if (readRomByte(static_cast<uint16_t>(VegaIdentification + i)) !=
            static_cast<uint8_t>(VegaText[i]))
            return false;
    return (readRomByte(VegaCapabilities) & VegaHas480Lines) != 0;
}

void vegaMode480() {
    setVideoMode(EgaMode);
    callRomEntry(readRomWord(VegaEntryPointer), VegaSetModeFunction, CrtControllerBase,
                 VegaModeTable.data());
    writeBiosDataWord(BiosTextColumns, VegaTextColumns);
    writeBiosDataByte(BiosTextRowsLessOne, VegaTextRowsLessOne);
    enableVideoOutput();
}

void enableVideoOutput() {
    // The status read puts the attribute flip-flop in its address state.
    (void)inByte(InputStatus1Port);
    outByte(AttributeAddressPort, PaletteAddressSource);
}
