// The adapter's runs of accesses against the same accesses one at a time
// (block moves, rewritten runs, plane rows, blocks of plane rows, a pixel
// through Set/Reset):
// random register states (those the fast merge and copy take and every
// other), offsets up to the end of the window and past it, random bytes,
// masks and planes; the planes, latches, registers and activity count after
// must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display_adapter.h"
#include "platform/emulated_pc.h"
#include "platform/power_on.h"

namespace {

struct Snapshot {
    VideoMemory video;
    VgaSequencer sequencer;
    VgaGraphics graphics;
    uint64_t work = 0;
};

void take(Snapshot& s) {
    s.video = emulatedPc.video;
    s.sequencer = emulatedPc.sequencer;
    s.graphics = emulatedPc.graphics;
    s.work = emulatedPc.activity.work;
}

std::string differences(const Snapshot& a, const Snapshot& b) {
    std::ostringstream out;
    for (size_t p = 0; p < 4; ++p)
        for (size_t i = 0; i < a.video.planes[p].size(); ++i)
            if (a.video.planes[p][i] != b.video.planes[p][i]) {
                out << "plane " << p << " byte " << i << "; ";
                break;
            }
    if (a.sequencer.index != b.sequencer.index || a.sequencer.mapMask != b.sequencer.mapMask)
        out << "sequencer; ";
    const VgaGraphics &x = a.graphics, &y = b.graphics;
    if (x.index != y.index || x.setReset != y.setReset || x.enableSetReset != y.enableSetReset ||
        x.bitMask != y.bitMask || x.latches != y.latches)
        out << "graphics controller; ";
    if (a.work != b.work)
        out << "activity " << a.work << " against " << b.work << "; ";
    return out.str();
}

struct RandomState {
    std::mt19937 random{20261224};
    uint32_t upTo(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n)(random); }
    uint8_t byte() { return static_cast<uint8_t>(upTo(255)); }

    // Half the time the state a plane writer sets up (Bit Mask selected,
    // no Set/Reset), else anything.
    void program() {
        // Planes from a cheap generator seeded from the main one.
        uint32_t fill = random();
        for (auto& plane : emulatedPc.video.planes)
            for (auto& b : plane) {
                fill = fill * 1103515245U + 12345U;
                b = static_cast<uint8_t>(fill >> 24);
            }
        emulatedPc.sequencer.index = static_cast<uint8_t>(upTo(4));
        emulatedPc.sequencer.mapMask = static_cast<uint8_t>(upTo(15));
        VgaGraphics& g = emulatedPc.graphics;
        const bool planeWriter = upTo(1) == 0;
        g.index = planeWriter ? BitMaskIndex : static_cast<uint8_t>(upTo(8));
        g.enableSetReset = planeWriter ? 0 : static_cast<uint8_t>(upTo(15));
        g.setReset = static_cast<uint8_t>(upTo(15));
        g.bitMask = upTo(1) == 0 ? 0xFF : byte();
        for (auto& latch : g.latches)
            latch = byte();
    }
    uint16_t offset() {
        return static_cast<uint16_t>(upTo(3) == 0 ? 0x10000 - 1 - upTo(100) : upTo(0xFFFF));
    }
    std::vector<uint8_t> bytes(size_t count) {
        std::vector<uint8_t> v(count);
        for (auto& b : v)
            b = upTo(2) == 0 ? 0xFF : byte();
        return v;
    }
};

class VideoRuns : public ::testing::Test {
  protected:
    void SetUp() override { powerOnPc(); }

    // From the same state, the accesses one at a time and the run that
    // stands for them leave the same adapter.
    template <typename OneByOne, typename Run>
    static std::string compare(OneByOne oneByOne, Run run) {
        static Snapshot start, first, second;
        take(start);
        oneByOne();
        take(first);
        emulatedPc.video = start.video;
        emulatedPc.sequencer = start.sequencer;
        emulatedPc.graphics = start.graphics;
        emulatedPc.activity.work = start.work;
        run();
        take(second);
        return differences(first, second);
    }
};

void rewriteOneByOne(uint16_t offset, const uint8_t* bytes, const uint8_t* masks, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const auto at = static_cast<uint16_t>(offset + i);
        outByte(GraphicsDataPort, masks[i]);
        (void)readVideoByte(at);
        writeVideoByte(at, bytes[i]);
    }
}

// The Set/Reset pixel as the pixel-at-a-time writer stores it: the port
// writes that set Set/Reset and the Map Mask up (when setUp), its colour
// (when loaded) and Bit Mask, then a read and a write on every line.
void storeSetResetPixelOneByOne(const SetResetPixel& pixel, bool setUp, uint32_t lines,
                                uint32_t lineStride) {
    if (setUp) {
        writeIndexed(GraphicsIndexPort, EnableSetResetIndex, 0x0F);
        writeIndexed(SequencerIndexPort, MapMaskIndex, 0x0F);
        outByte(GraphicsIndexPort, BitMaskIndex);
    }
    if (pixel.loadColour) {
        outByte(GraphicsIndexPort, SetResetIndex);
        outByte(GraphicsDataPort, pixel.colour);
        outByte(GraphicsIndexPort, BitMaskIndex);
    }
    outByte(GraphicsDataPort, pixel.bitMask);
    for (uint32_t line = 0; line < lines; ++line) {
        const auto at = static_cast<uint16_t>(pixel.offset + line * lineStride);
        (void)readVideoByte(at);
        writeVideoByte(at, 0xFF);
    }
}

TEST_F(VideoRuns, RewriteRunMatchesAPortWriteReadAndWriteAByte) {
    RandomState r;
    for (int round = 0; round < 300; ++round) {
        r.program();
        const uint16_t offset = r.offset();
        const auto count = static_cast<uint16_t>(r.upTo(r.upTo(3) == 0 ? 300 : 80));
        const std::vector<uint8_t> bytes = r.bytes(count), masks = r.bytes(count);
        ASSERT_EQ(compare([&] { rewriteOneByOne(offset, bytes.data(), masks.data(), count); },
                          [&] { rewriteVideoRun(offset, bytes.data(), masks.data(), count); }),
                  "")
            << "round " << round << " offset " << offset << " count " << count;
    }
}

TEST_F(VideoRuns, PlaneRowsMatchAMapMaskSettingAndARunAPlane) {
    RandomState r;
    for (int round = 0; round < 300; ++round) {
        r.program();
        const uint16_t offset = r.offset();
        const auto count = static_cast<uint16_t>(r.upTo(r.upTo(3) == 0 ? 300 : 80));
        const uint32_t stride = count + r.upTo(20);
        const std::vector<uint8_t> rows = r.bytes(4 * stride), masks = r.bytes(count);
        auto oneByOne = [&] {
            for (uint32_t plane = 0; plane < 4; ++plane) {
                outByte(SequencerIndexPort, MapMaskIndex);
                outByte(SequencerDataPort, static_cast<uint8_t>(1U << plane));
                rewriteOneByOne(offset, rows.data() + plane * stride, masks.data(), count);
            }
        };
        ASSERT_EQ(
            compare(oneByOne,
                    [&] { rewritePlaneRows(offset, rows.data(), stride, masks.data(), count); }),
            "")
            << "round " << round << " offset " << offset << " count " << count;
    }
}

// Runs anywhere in the window, a quarter of them empty, some long enough to
// wrap; the longest run's count.
uint32_t placeRandomRuns(RandomState& r, std::vector<PlaneRowRun>& runs) {
    uint32_t longest = 0;
    for (auto& run : runs) {
        run.offset = r.offset();
        run.count = static_cast<uint16_t>(r.upTo(3) == 0 ? 0 : r.upTo(r.upTo(3) == 0 ? 300 : 80));
        longest = std::max<uint32_t>(longest, run.count);
    }
    return longest;
}

// A batch of pieces: runs on lines at a stride (doubled lines, and strides
// shorter than a run so that its lines overlap), some empty, some reaching
// the end of the window or past it, each with its own rows and masks.
TEST_F(VideoRuns, PlaneRowBlockMatchesItsRunsAPlaneAndAByteAtATime) {
    RandomState r;
    for (int round = 0; round < 400; ++round) {
        r.program();
        const uint32_t runCount = r.upTo(6);
        const uint32_t lines = r.upTo(3);
        const auto lineStride = static_cast<uint16_t>(r.upTo(1) == 0 ? 80 : r.upTo(200));
        std::vector<PlaneRowRun> runs(runCount);
        const uint32_t longest = placeRandomRuns(r, runs);
        const uint32_t rowStride = longest + r.upTo(20);
        const uint32_t maskOffset = 4 * rowStride + r.upTo(8);
        const uint32_t areaStride = maskOffset + longest + r.upTo(8);
        const std::vector<uint8_t> areas = r.bytes(size_t{areaStride} * std::max(runCount, 1U));
        auto oneByOne = [&] {
            for (uint32_t k = 0; k < runCount; ++k) {
                const uint8_t* const rows = areas.data() + size_t{k} * areaStride;
                for (uint32_t line = 0; line < lines; ++line) {
                    const auto offset = static_cast<uint16_t>(runs[k].offset + line * lineStride);
                    for (uint32_t plane = 0; plane < 4; ++plane) {
                        outByte(SequencerIndexPort, MapMaskIndex);
                        outByte(SequencerDataPort, static_cast<uint8_t>(1U << plane));
                        rewriteOneByOne(offset, rows + plane * rowStride, rows + maskOffset,
                                        runs[k].count);
                    }
                }
            }
        };
        ASSERT_EQ(compare(oneByOne,
                          [&] {
                              PlaneRowBlock block;
                              block.runs = runs.data();
                              block.runCount = runCount;
                              block.lines = lines;
                              block.lineStride = lineStride;
                              block.areas = areas.data();
                              block.areaStride = areaStride;
                              block.rowStride = rowStride;
                              block.maskOffset = maskOffset;
                              rewritePlaneRowBlock(block);
                          }),
                  "")
            << "round " << round << " runs " << runCount << " lines " << lines << " stride "
            << lineStride;
    }
}

// Half the time the state the pixel-at-a-time writer keeps between pixels.
void startFromThePixelWritersStateOrNot(RandomState& r) {
    if (r.upTo(1) == 0) {
        emulatedPc.graphics.index = BitMaskIndex;
        emulatedPc.graphics.enableSetReset = 0x0F;
    }
}

SetResetPixel randomPixel(RandomState& r) {
    SetResetPixel pixel;
    pixel.setUp = r.upTo(1) == 0;
    pixel.loadColour = r.upTo(1) == 0;
    pixel.colour = r.byte();
    pixel.bitMask = r.byte();
    pixel.offset = r.offset();
    return pixel;
}

// A pixel stored through Set/Reset, with and without the registers put back
// first and Set/Reset loaded, on lines that may overlap or wrap, from the
// plane writer's state and every other.
TEST_F(VideoRuns, SetResetPixelMatchesItsPortWritesReadsAndWrites) {
    RandomState r;
    for (int round = 0; round < 400; ++round) {
        r.program();
        startFromThePixelWritersStateOrNot(r);
        const SetResetPixel pixel = randomPixel(r);
        const uint32_t lines = r.upTo(3);
        const auto lineStride = static_cast<uint16_t>(r.upTo(1) == 0 ? 80 : r.upTo(0xFFFF));
        auto oneByOne = [&] { storeSetResetPixelOneByOne(pixel, pixel.setUp, lines, lineStride); };
        ASSERT_EQ(compare(oneByOne, [&] { storeSetResetPixel(pixel, lines, lineStride); }), "")
            << "round " << round << " set up " << pixel.setUp << " load " << pixel.loadColour
            << " offset " << pixel.offset << " lines " << lines << " stride " << lineStride;
    }
}

// The same blocks between Set/Reset being turned off and a pixel through it:
// from the plane writer's state, from the pixel-at-a-time writer's and from
// any other, with and without the turn, runs wrapping or not.
TEST_F(VideoRuns, PlaneRowBlockThenPixelMatchesItsPortWritesAndAccesses) {
    RandomState r;
    for (int round = 0; round < 400; ++round) {
        r.program();
        startFromThePixelWritersStateOrNot(r);
        const bool turnOff = r.upTo(1) == 0;
        PlaneRowBlock block;
        block.runCount = r.upTo(6);
        block.lines = r.upTo(3);
        block.lineStride = static_cast<uint16_t>(r.upTo(1) == 0 ? 80 : r.upTo(200));
        std::vector<PlaneRowRun> runs(block.runCount);
        const uint32_t longest = placeRandomRuns(r, runs);
        block.runs = runs.data();
        block.rowStride = longest + r.upTo(20);
        block.maskOffset = 4 * block.rowStride + r.upTo(8);
        block.areaStride = block.maskOffset + longest + r.upTo(8);
        const std::vector<uint8_t> areas =
            r.bytes(size_t{block.areaStride} * std::max(block.runCount, 1U));
        block.areas = areas.data();
        const SetResetPixel pixel = randomPixel(r);
        auto oneByOne = [&] {
            if (turnOff) {
                writeIndexed(GraphicsIndexPort, EnableSetResetIndex, 0);
                outByte(GraphicsIndexPort, BitMaskIndex);
            }
            for (uint32_t k = 0; k < block.runCount; ++k) {
                const uint8_t* const rows = areas.data() + size_t{k} * block.areaStride;
                for (uint32_t line = 0; line < block.lines; ++line) {
                    const auto offset =
                        static_cast<uint16_t>(runs[k].offset + line * block.lineStride);
                    for (uint32_t plane = 0; plane < 4; ++plane) {
                        outByte(SequencerIndexPort, MapMaskIndex);
                        outByte(SequencerDataPort, static_cast<uint8_t>(1U << plane));
                        rewriteOneByOne(offset, rows + plane * block.rowStride,
                                        rows + block.maskOffset, runs[k].count);
                    }
                }
            }
            storeSetResetPixelOneByOne(pixel, true, block.lines, block.lineStride);
        };
        ASSERT_EQ(compare(oneByOne, [&] { rewritePlaneRowBlockThenPixel(block, turnOff, pixel); }),
                  "")
            << "round " << round << " turn off " << turnOff << " runs " << block.runCount
            << " lines " << block.lines << " stride " << block.lineStride;
    }
}

TEST_F(VideoRuns, BlockMoveMatchesAWriteAByte) {
    RandomState r;
    for (int round = 0; round < 300; ++round) {
        r.program();
        // The copy's state (every pixel, no Set/Reset) half the time.
        if (r.upTo(1) == 0) {
            emulatedPc.graphics.enableSetReset = 0;
            emulatedPc.graphics.bitMask = 0xFF;
        }
        const uint16_t offset = r.offset();
        const auto count = static_cast<uint16_t>(r.upTo(r.upTo(3) == 0 ? 300 : 80));
        const std::vector<uint8_t> bytes = r.bytes(count);
        auto oneByOne = [&] {
            for (uint16_t i = 0; i < count; ++i)
                writeVideoByte(static_cast<uint16_t>(offset + i), bytes[i]);
        };
        ASSERT_EQ(compare(oneByOne, [&] { writeVideoBlock(offset, bytes.data(), count); }), "")
            << "round " << round << " offset " << offset << " count " << count;
    }
}

} // namespace
