// Hostile GIF files: a real picture cut at every offset and with every byte
// flipped, absurd sizes, bad code sizes, corrupt codes and endless blocks.
// Each must end in one of the decoder's fixed texts or a drawn picture, with
// work bounded by the file's size, in every class of display mode, into the
// buffer (and then presented) and straight onto the screen.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "gif/decoder.h"
#include "gif/gif_blocks.h"
#include "metered_decode.h"
#include "platform/emulated_pc.h"
#include "raster/image_output.h"
#include "raster/presentation.h"
#include "support/gif_fixtures.h"
#include "support/reference_check.h"
#include "support/reference_lzw.h"

namespace {

constexpr DisplayMode ModeClasses[] = {16, 18, NoExpansion, VegaMode480};
constexpr uint8_t OntoScreen = 0x40;
constexpr uint8_t IntoBuffer = 0xC0;
constexpr uint8_t BothWays[] = {OntoScreen, IntoBuffer};

// A picture of every structure the decoder walks: global table, extensions
// before, between and after the images, a local table, interlace, small
// sub-blocks.
BuiltGif realPicture() {
    BuiltGif gif;
    addHead(gif, 48, 40, 4);
    addExtension(gif, 0xF9, {4});
    addExtension(gif, 0xFE, {255, 10});
    addImage(gif, 0, 0, 48, 40, 16, 3, true, 255);
    addExtension(gif, 0x01, {12, 3});
    addImage(gif, 10, 5, 20, 12, 16, 0, false, 7);
    addTrailer(gif);
    return gif;
}

// What a decode of the first `length` bytes of the picture must say, worked
// out from where the cut falls.
DecodeResult expectedAtCut(const BuiltGif& gif, size_t length) {
    if (length == gif.bytes.size()) {
        return nullptr;
    }
    bool started = false;
    for (const GifPart& part : gif.parts) {
        if (part.kind == PartKind::Head) {
            if (length < part.end) {
                return "+Not a GIF File";
            }
            continue;
        }
        // Every later part begins where a block introducer is expected.
        if (length == part.begin) {
            return started ? "Early End of File" : "+Early End of File";
        }
        if (length < part.end) {
            if (part.kind == PartKind::Extension) {
                return started ? "Error Reading Extension Block" : "+Error Reading Extension Block";
            }
            if (length < part.dataBegin) {
                return started ? "Error Reading Image Head" : "+Error Reading Image Head";
            }
            // The end code's last bit lies in the last data byte: with it, the
            // expansion succeeds and the missing terminator leaves no block.
            return length < part.terminator ? "Error Expanding Data" : "Early End of File";
        }
        started = started || part.kind == PartKind::Image;
    }
    return "(no part holds this offset)";
}

void expectSameResult(DecodeResult expected, DecodeResult got) {
    if (expected == nullptr || got == nullptr) {
        EXPECT_EQ(expected, got) << "expected " << describe(expected) << ", got " << describe(got);
    } else {
        EXPECT_STREQ(expected, got);
    }
}

void expectBoundedWork(const MeteredDecode& decode, size_t size, uint8_t flags) {
    EXPECT_LE(decode.work, workBound(size, (flags & 0x80) == 0)) << "work for " << size << " bytes";
    EXPECT_LE(decode.polls, pollBound(size)) << "polls for " << size << " bytes";
}

TEST(HostileFiles, PictureCutAtEveryOffsetEndsInTheTextOfWhereItWasCut) {
    const BuiltGif gif = realPicture();
    for (DisplayMode mode : {DisplayMode{16}, VegaMode480}) {
        prepareHostileDecode(mode);
        for (size_t length = 0; length <= gif.bytes.size(); ++length) {
            const Bytes cut(gif.bytes.begin(), gif.bytes.begin() + static_cast<long>(length));
            for (uint8_t flags : BothWays) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", flags " + std::to_string(flags) +
                             ", cut to " + std::to_string(length) + " of " +
                             std::to_string(gif.bytes.size()) + " bytes");
                const MeteredDecode decode = meteredDecode(cut, flags);
                expectSameResult(expectedAtCut(gif, length), decode.result);
                expectBoundedWork(decode, length, flags);
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

TEST(HostileFiles, EveryByteFlippedEndsInAFixedText) {
    const BuiltGif gif = realPicture();
    prepareHostileDecode(16);
    for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
        for (size_t at = 0; at < gif.bytes.size(); ++at) {
            Bytes flipped = gif.bytes;
            flipped[at] ^= mask;
            for (uint8_t flags : BothWays) {
                const MeteredDecode decode = meteredDecode(flipped, flags);
                SCOPED_TRACE("byte " + std::to_string(at) + " xor " + std::to_string(mask) +
                             ", flags " + std::to_string(flags) + ": " + describe(decode.result));
                EXPECT_TRUE(isFixedResult(decode.result));
                expectBoundedWork(decode, flipped.size(), flags);
                // A signature byte that is no longer a letter of "GIF".
                if (at < 3 && mask != 0x01) {
                    EXPECT_STREQ(decode.result, "+Not a GIF File");
                }
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

// ---- Hand-made hostile structures --------------------------------------------

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes head(uint16_t width, uint16_t height) {
    BuiltGif gif;
    addHead(gif, width, height, 2);
    return gif.bytes;
}

Bytes descriptor(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    return Bytes{ImageSeparator} + littleEndian(left) + littleEndian(top) + littleEndian(width) +
           littleEndian(height) + Bytes{0};
}

const Bytes Trailer{GifTrailer};

// Codes packed least significant bit first at the widths given, with the
// minimum code size byte before, in one sub-block per 255 bytes, and the
// terminator.
struct Code {
    uint16_t value;
    uint8_t width;
};
Bytes codes(uint8_t minCodeSize, const std::vector<Code>& list) {
    Bytes packed;
    uint32_t pending = 0;
    int pendingBits = 0;
    for (const Code& code : list) {
        pending |= uint32_t{code.value} << pendingBits;
        for (pendingBits += code.width; pendingBits >= 8; pendingBits -= 8) {
            packed.push_back(static_cast<uint8_t>(pending));
            pending >>= 8;
        }
    }
    if (pendingBits > 0) {
        packed.push_back(static_cast<uint8_t>(pending));
    }
    Bytes data{minCodeSize};
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t size = std::min<size_t>(255, packed.size() - at);
        data.push_back(static_cast<uint8_t>(size));
        data.insert(data.end(), packed.begin() + static_cast<long>(at),
                    packed.begin() + static_cast<long>(at + size));
    }
    data.push_back(0);
    return data;
}

// count sub-blocks of 255 bytes of value, with no terminator.
Bytes endlessSubBlocks(int count, uint8_t value) {
    Bytes bytes;
    for (int block = 0; block < count; ++block) {
        bytes = bytes + Bytes{255} + Bytes(255, value);
    }
    return bytes;
}

Bytes pixelsOf(size_t count, int colours) {
    Bytes pixels;
    for (size_t i = 0; i < count; ++i) {
        pixels.push_back(static_cast<uint8_t>((i * 7 + i / 13) % static_cast<size_t>(colours)));
    }
    return pixels;
}

// A string chain closed on itself: entry 259 takes code 300 (not yet made)
// as its prefix, and entry 300, made later, takes 259.
Bytes prefixLoop() {
    std::vector<Code> list{{256, 9}, {1, 9}, {300, 9}, {1, 9}};
    for (int entry = 260; entry <= 298; ++entry) {
        list.push_back({1, 9});
    }
    list.insert(list.end(), {{259, 9}, {1, 9}, {300, 9}, {259, 9}, {257, 9}});
    return codes(8, list);
}

struct HostileCase {
    const char* fault;
    Bytes bytes;
    // the text the decode must end in; nullptr a drawn picture; AnyFixed any fixed text
    const char* expected;
};
const char* const AnyFixed = "(any fixed text)";

std::vector<HostileCase> hostileCases() {
    const Bytes small = lzwImageData(pixelsOf(60, 4), 2);
    Bytes extensions;
    for (int i = 0; i < 20000; ++i) {
        extensions = extensions + Bytes{ExtensionIntroducer, 0xFE, 1, 'x', 0};
    }
    Bytes unterminated = lzwImageData(pixelsOf(60, 4), 2);
    unterminated.pop_back();
    return {
        {"screen of 65535 x 65535", head(65535, 65535) + descriptor(0, 0, 8, 8) + small + Trailer,
         nullptr},
        {"image of 65535 x 65535", head(64, 64) + descriptor(0, 0, 65535, 65535) + small + Trailer,
         nullptr},
        {"image of 65535 x 65535 at 65535, 65535",
         head(65535, 65535) + descriptor(65535, 65535, 65535, 65535) + small + Trailer, nullptr},
        {"image of 65535 x 65535 with a million pixels of data",
         head(65535, 65535) + descriptor(0, 0, 65535, 65535) +
             lzwImageData(pixelsOf(1000000, 4), 2) + Trailer,
         nullptr},
        {"screen of 0 x 0", head(0, 0) + descriptor(0, 0, 8, 8) + small + Trailer, nullptr},
        {"image of width 0", head(64, 64) + descriptor(0, 0, 0, 10) + small + Trailer, nullptr},
        {"image of height 0", head(64, 64) + descriptor(0, 0, 10, 0) + small + Trailer, nullptr},
        {"image of 0 x 0", head(64, 64) + descriptor(0, 0, 0, 0) + small + Trailer, nullptr},
        {"minCodeSize 0",
         head(8, 8) + descriptor(0, 0, 8, 8) + Bytes{0, 2, 0x55, 0x55, 0} + Trailer,
         "Error Expanding Data"},
        {"minCodeSize 1",
         head(8, 8) + descriptor(0, 0, 8, 8) + lzwImageData(pixelsOf(64, 2), 1) + Trailer, nullptr},
        {"minCodeSize 11",
         head(64, 64) + descriptor(0, 0, 64, 64) + lzwImageData(pixelsOf(4096, 256), 11) + Trailer,
         nullptr},
        {"minCodeSize 12",
         head(8, 8) + descriptor(0, 0, 8, 8) + codes(12, {{4096, 13}, {1, 13}, {4097, 13}}) +
             Trailer,
         "Error Expanding Data"},
        {"minCodeSize 255",
         head(8, 8) + descriptor(0, 0, 8, 8) + Bytes{255, 4, 1, 2, 3, 4, 0} + Trailer,
         "Error Expanding Data"},
        // No end code, but far more pixels than the image has before the
        // terminator: a whole image.
        {"codes beyond the table at every step",
         head(8, 8) + descriptor(0, 0, 8, 8) + Bytes{2} + endlessSubBlocks(40, 0xFF) + Bytes{0} +
             Trailer,
         nullptr},
        {"first code beyond the table, no clear code",
         head(8, 8) + descriptor(0, 0, 8, 8) + codes(2, {{7, 3}, {6, 3}, {7, 3}, {5, 3}}) + Trailer,
         AnyFixed},
        {"prefix loop", head(8, 8) + descriptor(0, 0, 8, 8) + prefixLoop() + Trailer, AnyFixed},
        {"full table and no clear code",
         head(64, 64) + descriptor(0, 0, 640, 480) +
             lzwImageData(pixelsOf(640 * 480, 256), 8, 255, false) + Trailer,
         nullptr},
        {"endless sub-blocks of data",
         head(64, 64) + descriptor(0, 0, 64, 64) + Bytes{2} + endlessSubBlocks(4000, 0x00),
         "Error Expanding Data"},
        {"endless extension",
         head(8, 8) + Bytes{ExtensionIntroducer, 0xFE} + endlessSubBlocks(4000, 'x'),
         "+Error Reading Extension Block"},
        {"endless extensions", head(8, 8) + extensions, "+Early End of File"},
        {"image data without terminator",
         head(8, 8) + descriptor(0, 0, 8, 8) + unterminated + Trailer, AnyFixed},
        {"image data without terminator or trailer",
         head(8, 8) + descriptor(0, 0, 8, 8) + unterminated, AnyFixed},
        {"letter where a block is expected",
         head(8, 8) + descriptor(0, 0, 8, 8) + small + Bytes{'A'}, "Bad seperator character 'A'"},
    };
}

TEST(HostileFiles, HandMadeStructuresEndInTheirTextWithBoundedWork) {
    const std::vector<HostileCase> cases = hostileCases();
    for (DisplayMode mode : ModeClasses) {
        prepareHostileDecode(mode);
        for (const HostileCase& c : cases) {
            for (uint8_t flags : BothWays) {
                const MeteredDecode decode = meteredDecode(c.bytes, flags);
                SCOPED_TRACE(std::string(c.fault) + ", mode " + std::to_string(mode) + ", flags " +
                             std::to_string(flags) + ": " + describe(decode.result));
                EXPECT_TRUE(isFixedResult(decode.result));
                if (c.expected != AnyFixed) {
                    expectSameResult(c.expected, decode.result);
                }
                expectBoundedWork(decode, c.bytes.size(), flags);
                // What drawing began of goes on screen as the show presents it.
                if ((flags & ToBuffer) != 0 &&
                    (decode.result == nullptr || decode.result[0] != '+')) {
                    showBufferedPicture();
                    EXPECT_LE(outputGeometry.screenLinesUsed, 480);
                    EXPECT_LE(scrollLimit, 480 - 350);
                }
            }
        }
    }
}

// Entries left over from a decode with long strings must not be read as the
// strings of a later file's undefined codes.
TEST(HostileFiles, CorruptCodesAfterALongPictureReadNoStaleString) {
    prepareHostileDecode(16);
    const Bytes longStrings =
        head(64, 64) + descriptor(0, 0, 64, 64) + lzwImageData(Bytes(1000000, 1), 2) + Trailer;
    const Bytes loop = head(8, 8) + descriptor(0, 0, 8, 8) + prefixLoop() + Trailer;
    for (uint8_t flags : BothWays) {
        ASSERT_EQ(meteredDecode(longStrings, flags).result, nullptr);
        const MeteredDecode decode = meteredDecode(loop, flags);
        EXPECT_TRUE(isFixedResult(decode.result)) << describe(decode.result);
        expectBoundedWork(decode, loop.size(), flags);
    }
}

// Every image of every hostile file, as its data stand in the file, expanded
// by every code loop as the reference decoder expands it.
TEST(HostileFiles, EveryImageDecodesAsTheReferenceDecoderHasIt) {
    prepareHostileDecode(16);
    std::vector<std::pair<std::string, Bytes>> files;
    const BuiltGif gif = realPicture();
    for (size_t length = 0; length <= gif.bytes.size(); ++length) {
        files.emplace_back("cut after " + std::to_string(length),
                           Bytes(gif.bytes.begin(), gif.bytes.begin() + long(length)));
    }
    for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
        for (size_t at = 0; at < gif.bytes.size(); ++at) {
            Bytes flipped = gif.bytes;
            flipped[at] ^= mask;
            files.emplace_back("byte " + std::to_string(at) + " xor " + std::to_string(mask),
                               flipped);
        }
    }
    for (const HostileCase& c : hostileCases()) {
        files.emplace_back(c.fault, c.bytes);
    }
    int images = 0;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        for (const ImageData& image : imageDataOf(bytes)) {
            // all stored, or all only read through
            ASSERT_EQ(loopsDifferFromReference(image.bytes, image.imagePixels), "");
            ASSERT_EQ(loopsDifferFromReference(image.bytes, image.imagePixels, 0), "");
            ++images;
        }
    }
    EXPECT_GT(images, 10000);
}

// ---- What one decode leaves for the next ----------------------------------

// A decode's result and a digest of what it drew: the planar buffer for a
// decode into it; for one onto the screen the video planes and the colour of
// each palette register a pixel there uses (a register no pixel uses keeps
// what an earlier picture set, which nobody sees). A result with a '+' drew
// nothing: the screen or buffer still holds what was there before.
struct Outcome {
    std::string result;
    uint64_t picture = 0;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << outcome.result << ", picture " << std::hex << outcome.picture << std::dec;
}

uint64_t digest(const uint8_t* bytes, size_t count, uint64_t hash) {
    for (size_t i = 0; i < count; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001B3u;
    }
    return hash;
}

Outcome decodeAndLook(const Bytes& bytes, uint8_t flags) {
    Outcome outcome;
    outcome.result = describe(meteredDecode(bytes, flags).result);
    if (outcome.result[0] == '+') {
        return outcome;
    }
    uint64_t hash = 0xCBF29CE484222325u;
    if ((flags & ToBuffer) != 0) {
        hash = digest(PlanarImageBuffer, PlanarImageBufferBytes, hash);
    } else {
        const auto& planes = emulatedPc.video.planes;
        bool used[16] = {};
        for (size_t at = 0; at < planes[0].size(); ++at) {
            for (int bit = 0; bit < 8; ++bit) {
                int colour = 0;
                for (int plane = 0; plane < 4; ++plane) {
                    colour |= (planes[size_t(plane)][at] >> bit & 1) << plane;
                }
                used[colour] = true;
            }
        }
        for (const auto& plane : planes) {
            hash = digest(plane.data(), plane.size(), hash);
        }
        for (int colour = 0; colour < 16; ++colour) {
            if (used[colour]) {
                hash = digest(&emulatedPc.attribute.palette[size_t(colour)], 1, hash);
            }
        }
    }
    outcome.picture = hash;
    return outcome;
}

// The decode in a child of this process as it stands (nothing decoded yet:
// under ctest each test runs in a process of its own), so in a state as fresh
// as a new process's.
Outcome decodeInFreshProcess(const Bytes& bytes, uint8_t flags) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const Outcome outcome = decodeAndLook(bytes, flags);
        std::string message = std::to_string(outcome.picture) + " " + outcome.result;
        const char* at = message.data();
        for (size_t left = message.size(); left > 0;) {
            const ssize_t written = write(pipeEnds[1], at, left);
            if (written <= 0) {
                _exit(1);
            }
            at += written;
            left -= size_t(written);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string message;
    char chunk[256];
    for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) {
        message.append(chunk, size_t(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Outcome outcome;
    const size_t space = message.find(' ');
    outcome.picture = std::stoull(message.substr(0, space));
    outcome.result = space == std::string::npos ? "" : message.substr(space + 1);
    return outcome;
}

TEST(HostileFiles, EveryFileDecodesAfterAnyOtherAsInAFreshProcess) {
    // Whatever a decode leaves (the LZW tables and their marks, the buffer's
    // dirty box, the mode, the colour maps), the next decode's picture and
    // result are those of the same file decoded first in a fresh process:
    // every file of the public corpus (where it is present) and of the
    // hostile set, after the one before it on the same road and after the
    // one after it on the other.
    prepareHostileDecode(16);
    std::vector<std::pair<std::string, Bytes>> files;
    std::filesystem::path corpus(VISTREL_CORPUS);
    if (std::filesystem::exists(corpus)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
            if (entry.path().extension() == ".gif") {
                files.emplace_back(entry.path().string(), readFileBytes(entry.path()));
            }
        }
    }
    const BuiltGif gif = realPicture();
    files.emplace_back("the real picture", gif.bytes);
    for (size_t length = 1; length < gif.bytes.size(); length += 97) {
        files.emplace_back("cut after " + std::to_string(length),
                           Bytes(gif.bytes.begin(), gif.bytes.begin() + long(length)));
    }
    for (size_t at = 5; at < gif.bytes.size(); at += 89) {
        Bytes flipped = gif.bytes;
        flipped[at] ^= 0xFF;
        files.emplace_back("byte " + std::to_string(at) + " flipped", flipped);
    }
    for (const HostileCase& c : hostileCases()) {
        files.emplace_back(c.fault, c.bytes);
    }
    std::vector<Outcome> fresh[2];
    for (const auto& [name, bytes] : files) {
        for (int road = 0; road < 2; ++road) {
            fresh[road].push_back(decodeInFreshProcess(bytes, BothWays[road]));
        }
    }
    const size_t count = files.size();
    for (int road = 0; road < 2; ++road) {
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(files[i].first + " after " + files[(i + count - 1) % count].first +
                         ", same road, flags " + std::to_string(BothWays[road]));
            EXPECT_EQ(decodeAndLook(files[i].second, BothWays[road]), fresh[road][i]);
        }
        for (size_t i = count; i-- > 0;) {
            SCOPED_TRACE(files[i].first + " after " + files[(i + 1) % count].first +
                         " on the other road, flags " + std::to_string(BothWays[road]));
            (void)decodeAndLook(files[(i + 1) % count].second, BothWays[1 - road]);
            EXPECT_EQ(decodeAndLook(files[i].second, BothWays[road]), fresh[road][i]);
        }
    }
}

} // namespace
