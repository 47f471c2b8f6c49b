// The plane-run screen writers against the pixel-at-a-time writer: the
// planes, the latches and every register of the adapter the same after
// every run handed over, for random placements, switch sets, run splits and
// screens underneath; and after whole decodes of random pictures in every
// display mode.
#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gif/decoder.h"
#include "platform/dos_files.h"
#include "random_images.h"
#include "raster/line_stepping.h"
#include "raster/screen_runs.h"
#include "raster_fixture.h"
#include "selection/commands.h"
#include "shell/entry.h"
#include "support/gif_fixtures.h"

namespace {

// Everything of the adapter a write can change, but the planes.
struct Registers {
    VgaSequencer sequencer;
    VgaGraphics graphics;
    VgaCrtc crtc;
    VgaAttribute attribute;
    uint8_t setResetColour = 0;
};

Registers registersNow() {
    return Registers{emulatedPc.sequencer, emulatedPc.graphics, emulatedPc.crtc,
                     emulatedPc.attribute, writerState.setResetColour};
}

std::string differences(const Registers& a, const Registers& b) {
    std::ostringstream out;
    auto field = [&out](const char* name, int x, int y) {
        if (x != y)
            out << name << " " << x << " against " << y << "; ";
    };
    field("sequencer index", a.sequencer.index, b.sequencer.index);
    field("map mask", a.sequencer.mapMask, b.sequencer.mapMask);
    field("graphics index", a.graphics.index, b.graphics.index);
    field("set/reset", a.graphics.setReset, b.graphics.setReset);
    field("enable set/reset", a.graphics.enableSetReset, b.graphics.enableSetReset);
    field("bit mask", a.graphics.bitMask, b.graphics.bitMask);
    for (size_t p = 0; p < 4; ++p)
        field("latch", a.graphics.latches[p], b.graphics.latches[p]);
    field("crtc index", a.crtc.index, b.crtc.index);
    field("start address", a.crtc.startAddress, b.crtc.startAddress);
    field("attribute address", a.attribute.address, b.attribute.address);
    field("attribute flip-flop", a.attribute.expectData, b.attribute.expectData);
    for (size_t k = 0; k < a.attribute.palette.size(); ++k)
        field("palette", a.attribute.palette[k], b.attribute.palette[k]);
    field("writer's set/reset colour", a.setResetColour, b.setResetColour);
    return out.str();
}

// The first plane byte that differs, or "".
std::string planeDifference(const VideoMemory& a, const VideoMemory& b) {
    for (size_t p = 0; p < 4; ++p)
        for (size_t i = 0; i < a.planes[p].size(); ++i)
            if (a.planes[p][i] != b.planes[p][i]) {
                std::ostringstream out;
                out << "plane " << p << " line " << i / 80 << " byte " << i % 80 << ": "
                    << int{a.planes[p][i]} << " against " << int{b.planes[p][i]};
                return out.str();
            }
    return "";
}

// Every gather this machine has, for the plane runs.
std::vector<PixelGather> gathersHere() {
    std::vector<PixelGather> gathers;
    for (const PixelGather gather :
         {PixelGather::Portable, PixelGather::Sse2, PixelGather::Avx2, PixelGather::Avx512})
        if (gatherAvailable(gather))
            gathers.push_back(gather);
    return gathers;
}

// The store (and for plane runs the gather) prepareImageOutput takes.
void chooseStore(ScreenStore store, PixelGather gather = PixelGather::Portable) {
    screenStore = store;
    screenGather = gather;
}

void restoreStore() {
    screenStore = ScreenStore::PlaneRuns;
    screenGather = fastestGather();
}

struct Drawn {
    std::vector<Registers> afterEachRun;
    VideoMemory video;
};

using PlaneRuns = RasterTest;

TEST_F(PlaneRuns, LeaveTheAdapterAsThePixelAtATimeWriterDoesAfterEveryRun) {
    const uint16_t screens[][2] = {{640, 480}, {640, 350}, {1024, 768}, {4000, 3000},
                                   {640, 200}, {320, 200}, {160, 120}};
    RandomImages images(20261222);
    for (int round = 0; round < 400; ++round) {
        const Placement p = images.placement(screens, 4000, 24);
        const std::vector<uint8_t> pixels = images.pixels(p);
        // Colour 0 often, so that a first image's runs skip whole pieces.
        std::vector<uint8_t> values = pixels;
        if (images.upTo(1) == 0)
            for (auto& v : values)
                v = static_cast<uint8_t>(v % 3 == 0 ? v : 0);
        const std::vector<size_t> runs = images.runs(values.size());
        // What the screen shows underneath, for later images and for the
        // colour-0 pixels a first image leaves alone.
        static VideoMemory under;
        for (auto& plane : under.planes)
            for (auto& b : plane)
                b = static_cast<uint8_t>(images.random());
        const uint8_t latchesBefore = static_cast<uint8_t>(images.random());

        auto draw = [&](ScreenStore store, PixelGather gather) {
            powerOnPc();
            chooseStore(store, gather);
            if (p.later)
                prepareImageOutput(p.screenWidth, p.screenHeight, 0, 1, 0, 1, false, 0);
            prepareImageOutput(p.screenWidth, p.screenHeight, p.left, p.width, p.top, p.height,
                               p.interlaced, p.later ? LaterImage : 0);
            emulatedPc.video = under;
            emulatedPc.graphics.latches.fill(latchesBefore);
            enableSetReset();
            Drawn drawn;
            size_t at = 0;
            for (const size_t run : runs) {
                currentRunWriter(values.data() + at, static_cast<uint16_t>(run));
                at += run;
                drawn.afterEachRun.push_back(registersNow());
            }
            drawn.video = emulatedPc.video;
            return drawn;
        };
        const Drawn reference = draw(ScreenStore::PixelAtATime, PixelGather::Portable);
        for (const PixelGather gather : gathersHere()) {
            const Drawn drawn = draw(ScreenStore::PlaneRuns, gather);
            const std::string what =
                describe(p, values.size()) + " gather " + std::to_string(static_cast<int>(gather));
            for (size_t r = 0; r < runs.size(); ++r) {
                const std::string d = differences(reference.afterEachRun[r], drawn.afterEachRun[r]);
                ASSERT_EQ(d, "") << what << ": after run " << r << " of " << runs.size();
            }
            ASSERT_EQ(planeDifference(reference.video, drawn.video), "") << what;
        }
    }
    restoreStore();
}

// A random picture: a screen, a global table, a few images placed anywhere
// (some beyond the screen), some interlaced, some with a table of their own.
GifDescription randomPicture(RandomImages& images) {
    const uint16_t screens[][2] = {{640, 480}, {640, 350}, {800, 600}, {640, 200},
                                   {320, 200}, {200, 150}, {100, 100}, {32, 32}};
    const auto* screen = screens[images.upTo(7)];
    GifDescription gif;
    gif.width = screen[0];
    gif.height = screen[1];
    auto table = [&images](uint32_t entries) {
        std::vector<uint8_t> rgb(3 * entries);
        for (auto& c : rgb)
            c = static_cast<uint8_t>(images.random());
        return rgb;
    };
    const uint32_t bits = 1 + images.upTo(7);
    gif.globalTable = table(1U << bits);
    gif.backgroundIndex = static_cast<uint8_t>(images.upTo((1U << bits) - 1));
    const uint32_t imageCount = 1 + images.upTo(3);
    for (uint32_t i = 0; i < imageCount; ++i) {
        GifImageDescription image;
        image.width = static_cast<uint16_t>(1 + images.upTo(images.upTo(3) == 0 ? 700 : 120));
        image.height = static_cast<uint16_t>(1 + images.upTo(images.upTo(3) == 0 ? 500 : 90));
        image.left = static_cast<uint16_t>(images.upTo(i == 0 ? 20 : gif.width));
        image.top = static_cast<uint16_t>(images.upTo(i == 0 ? 20 : gif.height));
        image.interlaced = images.upTo(3) == 0;
        uint32_t colours = 1U << bits;
        if (images.upTo(2) == 0) {
            colours = 1U << (1 + images.upTo(7));
            image.localTable = table(colours);
        }
        image.pixels.resize(size_t{image.width} * image.height);
        // Flat stretches and noise, so that runs are long and short.
        uint8_t value = 0;
        for (auto& v : image.pixels) {
            if (images.upTo(7) == 0)
                value = static_cast<uint8_t>(images.upTo(colours - 1));
            v = value;
        }
        gif.images.push_back(image);
    }
    return gif;
}

TEST_F(PlaneRuns, WholeDecodesLeaveTheAdapterAsThePixelAtATimeWriterDoes) {
    static bool reserved = false;
    if (!reserved) {
        ASSERT_EQ(reserveBuffers(16), 0);
        reserved = true;
    }
    const DisplayMode modes[] = {EgaMode, VgaMode18, VegaMode480, NoExpansion, TsengMode37};
    RandomImages images(20261223);
    for (int round = 0; round < 120; ++round) {
        const std::vector<uint8_t> bytes = encodeGif(randomPicture(images));
        const DisplayMode mode = modes[images.upTo(4)];
        // The first picture of a session sets its mode; one drawn over the
        // screen the same mode left keeps what is there under colour 0.
        const bool forceMode = images.upTo(1) == 0;
        static VideoMemory under;
        for (auto& plane : under.planes)
            for (auto& b : plane)
                b = static_cast<uint8_t>(images.random());

        auto decode = [&](ScreenStore store, PixelGather gather) {
            emulatedPc.sequencer = VgaSequencer{};
            emulatedPc.graphics = VgaGraphics{};
            setRasterDisplayMode(mode);
            outputGeometry = OutputGeometry{};
            chooseStore(store, gather);
            if (!forceMode) {
                // A picture of the same size drawn before leaves its mode set.
                const DosHandle handle =
                    openMemoryFile(bytes.data(), static_cast<uint32_t>(bytes.size()));
                (void)decodePicture(handle, ForceMode, pollDuringDecode);
                closeFile(handle);
                emulatedPc.video = under;
            }
            const DosHandle handle =
                openMemoryFile(bytes.data(), static_cast<uint32_t>(bytes.size()));
            const DecodeResult result =
                decodePicture(handle, forceMode ? ForceMode : 0, pollDuringDecode);
            closeFile(handle);
            return std::make_pair(result == nullptr ? std::string("picture") : std::string(result),
                                  std::make_pair(registersNow(), emulatedPc.video));
        };
        const auto reference = decode(ScreenStore::PixelAtATime, PixelGather::Portable);
        for (const PixelGather gather : gathersHere()) {
            const auto decoded = decode(ScreenStore::PlaneRuns, gather);
            const std::string what = "round " + std::to_string(round) + " mode " +
                                     std::to_string(mode) + " gather " +
                                     std::to_string(static_cast<int>(gather));
            ASSERT_EQ(reference.first, decoded.first) << what;
            ASSERT_EQ(differences(reference.second.first, decoded.second.first), "") << what;
            ASSERT_EQ(planeDifference(reference.second.second, decoded.second.second), "") << what;
        }
    }
    restoreStore();
}

} // namespace
