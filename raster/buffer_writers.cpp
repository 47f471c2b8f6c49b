// The pixel-run writers into the planar image buffer. The plane bits of the
// pixels sharing a byte are gathered in one register and stored together, and
// the part of a line beyond the logical width is passed over by its count.
#include "raster/buffer_writers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

#include "colour/dither.h"
#include "raster/run_writers.h"

namespace {

constexpr uint32_t PlaneRowBytes = 80;
constexpr uint32_t PlaneCount = 4;
constexpr uint8_t LeftPixel = 0x80;
constexpr uint8_t WholeByte = 0xFF;
constexpr uint32_t BitsPerByte = 8;
constexpr size_t ColourValues = 256;

// Plane bits of each value at the left pixel of every plane byte: byte p of
// the word holds 0x80 when bit p of the value is set (bits 4-7 reach no plane).
constexpr std::array<uint32_t, ColourValues> PlaneSpread = [] {
    std::array<uint32_t, ColourValues> t{};
    for (uint32_t v = 0; v < ColourValues; ++v)
        for (uint32_t p = 0; p < PlaneCount; ++p)
            if (v & (1u << p))
                t[v] |= uint32_t{LeftPixel} << (BitsPerByte * p);
    return t;
}();

// Each bit k of a byte moved to bit 0 of byte k: one pattern half per row.
constexpr std::array<uint64_t, ColourValues> RowSpread = [] {
    std::array<uint64_t, ColourValues> t{};
    for (uint32_t v = 0; v < ColourValues; ++v)
        for (uint32_t k = 0; k < BitsPerByte; ++k)
            if (v & (1u << k))
                t[v] |= uint64_t{1} << (BitsPerByte * k);
    return t;
}();

// One pixel a bit, four plane rows 80 bytes apart.
struct PlaneLayout {
    using Bits = uint32_t;
    static constexpr uint32_t Slots = 8;
    static constexpr uint32_t SlotBits = 1;
    static constexpr uint32_t Rows = PlaneCount;
    static Bits bitsOf(uint8_t value) { return PlaneSpread[value]; }
};

// A 2 x 2 block a bit pair (left pixel the higher bit), eight rows: the
// four planes of the upper buffer line, then those of the lower one.
struct BlockLayout {
    using Bits = uint64_t;
    static constexpr uint32_t Slots = 4;
    static constexpr uint32_t SlotBits = 2;
    static constexpr uint32_t Rows = 8;
    static Bits bitsOf(uint8_t value) {
        const uint16_t pattern = PixelPatternTable[value];
        return RowSpread[pattern & WholeByte] << 7 | RowSpread[pattern >> BitsPerByte] << 6;
    }
};

// Stores one byte's gathered bits in every row: OR for the first image (on a
// cleared buffer), replacing only the covered pixels for a later one.
template <typename Layout, bool Replace>
inline void storeByte(uint8_t* at, typename Layout::Bits bits, uint8_t covered) {
    for (uint32_t k = 0; k < Layout::Rows; ++k) {
        uint8_t& row = at[PlaneRowBytes * k];
        const auto b = static_cast<uint8_t>(bits >> (BitsPerByte * k));
        row = Replace ? static_cast<uint8_t>((row & ~covered) | b) : static_cast<uint8_t>(row | b);
    }
}

// Pixels of slots first-last (inclusive) of a byte.
constexpr uint8_t coveredSlots(uint32_t first, uint32_t last, uint32_t slotBits) {
    return static_cast<uint8_t>((WholeByte >> (first * slotBits)) &
                                ~(WholeByte >> ((last + 1) * slotBits)));
}

// The slot (0 = leftmost) that a pixel mask stands at, and back.
template <typename Layout> inline uint32_t slotOfMask(uint8_t mask) {
    return (BitsPerByte - 1 - static_cast<uint32_t>(std::countr_zero(mask))) / Layout::SlotBits;
}
template <typename Layout> inline uint8_t maskOfSlot(uint32_t slot) {
    return static_cast<uint8_t>(LeftPixel >> (Layout::SlotBits * slot));
}

// Stores count pixels of one line, all inside the logical width, the first
// at slot (0 = leftmost) of the byte at address.
template <typename Layout, bool Replace>
[[gnu::always_inline]] inline void storeSpan(const uint8_t* pixels, uint32_t count, uint32_t slot,
                                             uint32_t address) {
    using Bits = typename Layout::Bits;
    constexpr uint32_t slots = Layout::Slots;
    constexpr uint32_t slotBits = Layout::SlotBits;
    uint8_t* at = PlanarImageBuffer + address;
    uint32_t i = 0;
    if (slot != 0) {
        const uint32_t first = slot;
        Bits bits = 0;
        for (; i < count && slot < slots; ++i, ++slot)
            bits |= Layout::bitsOf(pixels[i]) >> (slotBits * slot);
        storeByte<Layout, Replace>(at, bits, coveredSlots(first, slot - 1, slotBits));
        if (slot < slots)
            return;
        ++at;
    }
    for (; i + slots <= count; i += slots, ++at) {
        Bits bits = 0;
        for (uint32_t j = 0; j < slots; ++j)
            bits |= Layout::bitsOf(pixels[i + j]) >> (slotBits * j);
        storeByte<Layout, Replace>(at, bits, WholeByte);
    }
    if (i < count) {
        Bits bits = 0;
        for (slot = 0; i < count; ++i, ++slot)
            bits |= Layout::bitsOf(pixels[i]) >> (slotBits * slot);
        storeByte<Layout, Replace>(at, bits, coveredSlots(0, slot - 1, slotBits));
    }
}

// Splits the run at line ends. The pixels of a line inside the logical width
// are stored at once; those beyond it only move the column on. The mask and
// address move as they would pixel by pixel. The state is held in locals
// between line ends, as the buffer stores could otherwise alias it.
template <typename Layout, bool Replace>
[[gnu::noinline]] void splitRun(const uint8_t* pixels, uint16_t count) {
    RunWriterState& s = writerState;
    const uint32_t width = outputGeometry.logicalWidth;
    constexpr uint32_t slots = Layout::Slots;
    for (;;) {
        uint32_t column = s.column;
        uint32_t pixelsLeft = s.pixelsLeft;
        uint32_t address = s.bufferAddress;
        uint32_t slot = slotOfMask<Layout>(s.pixelMask);
        const uint32_t take = std::min<uint32_t>(count, pixelsLeft);
        if (column < width)
            storeSpan<Layout, Replace>(pixels, std::min(take, width - column), slot, address);
        const uint32_t end = slot + take;
        address += end / slots;
        slot = end % slots;
        column += take;
        pixelsLeft -= take;
        pixels += take;
        count = static_cast<uint16_t>(count - take);
        s.bufferAddress = address;
        s.pixelMask = maskOfSlot<Layout>(slot);
        if (pixelsLeft != 0) {
            s.column = column;
            s.pixelsLeft = static_cast<uint16_t>(pixelsLeft);
            return;
        }
        advanceLine();
        if (count == 0)
            return;
    }
}

// Most runs (one LZW string) lie inside one line and the logical width: they
// take this short path, the rest are split by line.
template <typename Layout, bool Replace> void bufferWriter(const uint8_t* pixels, uint16_t count) {
    RunWriterState& s = writerState;
    constexpr uint32_t slots = Layout::Slots;
    const uint32_t column = s.column;
    if (count >= s.pixelsLeft || column + count > outputGeometry.logicalWidth) {
        splitRun<Layout, Replace>(pixels, count);
        return;
    }
    const uint32_t address = s.bufferAddress;
    const uint32_t slot = slotOfMask<Layout>(s.pixelMask);
    storeSpan<Layout, Replace>(pixels, count, slot, address);
    const uint32_t end = slot + count;
    s.bufferAddress = address + end / slots;
    s.pixelMask = maskOfSlot<Layout>(end % slots);
    s.column = column + count;
    s.pixelsLeft = static_cast<uint16_t>(s.pixelsLeft - count);
}

} // namespace

RunWriter chooseBufferWriter(bool blockMode, bool laterImage) {
    if (blockMode)
        return laterImage ? bufferWriter<BlockLayout, true> : bufferWriter<BlockLayout, false>;
    return laterImage ? bufferWriter<PlaneLayout, true> : bufferWriter<PlaneLayout, false>;
}
