// The LZW decompressor: round trips over every minimum code size against our
// own encoder, and byte-exact fixtures for the edge cases of the code stream
// and of the 64-byte code buffer.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "colour/palette_mapping.h"
#include "decoding.h"
#include "gif/lzw.h"
#include "platform/host_hooks.h"
#include "support/gif_fixtures.h"
#include "support/reference_lzw.h"

namespace {

// Every case runs with each code loop the machine has.
class LzwTest : public testing::TestWithParam<CodeLoop> {
  protected:
    void SetUp() override {
        if (!codeLoopAvailable(GetParam())) {
            GTEST_SKIP() << "this machine lacks the instructions";
        }
        prepareDecoder();
        testExpansion.loop = GetParam();
    }
};

INSTANTIATE_TEST_SUITE_P(Loops, LzwTest, testing::Values(CodeLoop::Portable, CodeLoop::Bmi2),
                         [](const testing::TestParamInfo<CodeLoop>& info) {
                             return std::string(info.param == CodeLoop::Bmi2 ? "Bmi2" : "Portable");
                         });

// Pixels with long runs, repeats and noise, all below 2^bits.
std::vector<uint8_t> mixedPixels(size_t count, int bits, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels;
    int limit = 1 << std::min(bits, 8);
    while (pixels.size() < count) {
        int kind = int(random() % 3);
        size_t length = 1 + random() % 40;
        uint8_t value = uint8_t(random() % uint32_t(limit));
        for (size_t i = 0; i < length && pixels.size() < count; ++i) {
            if (kind == 0) {
                pixels.push_back(value);
            } else if (kind == 1) {
                pixels.push_back(uint8_t(random() % uint32_t(limit)));
            } else {
                pixels.push_back(pixels.empty() ? value : pixels[random() % pixels.size()]);
            }
        }
    }
    return pixels;
}

TEST_P(LzwTest, EveryMinimumCodeSizeAndBlockSizeRoundTrips) {
    for (uint8_t minCodeSize = 1; minCodeSize <= 11; ++minCodeSize) {
        for (int blockSize : {1, 3, 64, 200, 255}) {
            SCOPED_TRACE("minCodeSize " + std::to_string(minCodeSize) + ", blocks of " +
                         std::to_string(blockSize));
            std::vector<uint8_t> pixels =
                mixedPixels(30000, minCodeSize, minCodeSize * 31u + unsigned(blockSize));
            clearRecording();
            Expansion expansion = expandAlone(lzwImageData(pixels, minCodeSize, blockSize));
            EXPECT_TRUE(expansion.ok);
            EXPECT_TRUE(expansion.sentinelNext)
                << "the input must stand right after the terminator";
            ASSERT_EQ(recording.pixels, pixels);
        }
    }
}

// Pixels made mostly of copies of earlier stretches, so that strings many
// blocks long are copied again and again and the table fills several times.
std::vector<uint8_t> repeatedStretches(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels;
    while (pixels.size() < count) {
        if (pixels.size() < 64 || random() % 10 == 0) {
            for (uint32_t i = 1 + random() % 8; i > 0; --i)
                pixels.push_back(uint8_t(random()));
        } else {
            const size_t length = 20 + random() % 180;
            const size_t from = random() % (pixels.size() - 1);
            for (size_t i = 0; i < length; ++i)
                pixels.push_back(pixels[from + i]);
        }
    }
    pixels.resize(count);
    return pixels;
}

TEST_P(LzwTest, LongStringsCopyAlikeAfterEveryClearAndInTheNextImage) {
    // The copy of a long string keeps short cuts through its blocks per
    // code; a clear code and the next image must forget them, as the same
    // codes then name other strings.
    // Large images fill the table many times; small ones end within their
    // first table, whose codes the next image then makes anew.
    for (size_t count : {400000u, 20000u}) {
        for (uint32_t seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(std::to_string(count) + " pixels, seed " + std::to_string(seed));
            std::vector<uint8_t> pixels = repeatedStretches(count, seed);
            clearRecording();
            Expansion expansion = expandAlone(lzwImageData(pixels, 8));
            EXPECT_TRUE(expansion.ok);
            ASSERT_EQ(recording.pixels, pixels);
        }
    }
}

// Runs of one value, of every length from one pixel to thousands, most with
// one pixel of another value at an end or a few pixels before it: strings
// of one value over and over side by side with strings one pixel off it at
// their end, their start or in their last block, as the fill of one-value
// strings must tell them apart. Half the runs are one of a few kept ones,
// so that the table's strings of them are named again.
std::vector<uint8_t> runsOfOneValue(size_t count, uint32_t values, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels;
    std::vector<std::vector<uint8_t>> kept;
    while (pixels.size() < count) {
        if (kept.size() >= 8 && random() % 2 == 0) {
            const std::vector<uint8_t>& again = kept[random() % kept.size()];
            pixels.insert(pixels.end(), again.begin(), again.end());
            continue;
        }
        const auto value = static_cast<uint8_t>(random() % values);
        const auto other = static_cast<uint8_t>((value + 1 + random() % (values - 1)) % values);
        const uint32_t kind = random() % 4;
        const size_t length = random() % 16 == 0 ? 500 + random() % 4000 : 1 + random() % 80;
        std::vector<uint8_t> run;
        if (kind == 1)
            run.push_back(other);
        run.insert(run.end(), length, value);
        if (kind == 2)
            run.push_back(other);
        if (kind == 3)
            run[run.size() - 1 - random() % std::min<size_t>(run.size(), 8)] = other;
        pixels.insert(pixels.end(), run.begin(), run.end());
        if (run.size() < 200)
            kept.push_back(std::move(run));
    }
    pixels.resize(count);
    return pixels;
}

TEST_P(LzwTest, StringsOfOneValueCopyAlikeBesideThoseOnePixelOff) {
    // Two values (the suite's animations), sixteen, 256; then the same
    // codes again in a second image of other runs, whose strings of one
    // value are not the first image's.
    struct Case {
        uint8_t minCodeSize;
        uint32_t values;
    };
    for (const Case c : {Case{1, 2}, Case{2, 2}, Case{4, 16}, Case{8, 256}}) {
        for (uint32_t seed : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(c.values) + " values, seed " + std::to_string(seed));
            for (uint32_t image = 0; image < 2; ++image) {
                const std::vector<uint8_t> pixels =
                    runsOfOneValue(60000, c.values, 10 * seed + image);
                clearRecording();
                EXPECT_TRUE(expandAlone(lzwImageData(pixels, c.minCodeSize)).ok);
                ASSERT_EQ(recording.pixels, pixels) << "image " << image;
            }
        }
    }
}

TEST_P(LzwTest, ShortCutsOfAnImageReadThroughAreForgottenByTheNext) {
    // An image whose last lines are only read through, the table cleared
    // there and left short, then a whole image whose codes name other
    // strings where the first made its long ones.
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        clearRecording();
        testExpansion.storablePixels = 60000;
        Expansion first = expandAlone(lzwImageData(repeatedStretches(400000, seed), 8));
        EXPECT_TRUE(first.ok);
        testExpansion.storablePixels = UINT32_MAX;
        const std::vector<uint8_t> pixels = repeatedStretches(100000, seed + 100);
        clearRecording();
        Expansion second = expandAlone(lzwImageData(pixels, 8));
        EXPECT_TRUE(second.ok);
        ASSERT_EQ(recording.pixels, pixels);
    }
}

TEST_P(LzwTest, FullTableWithoutClearCodeAddsNoEntry) {
    for (uint8_t minCodeSize : {2, 8}) {
        SCOPED_TRACE("minCodeSize " + std::to_string(minCodeSize));
        std::vector<uint8_t> pixels = mixedPixels(200000, minCodeSize, 77);
        clearRecording();
        Expansion expansion = expandAlone(lzwImageData(pixels, minCodeSize, 255, false));
        EXPECT_TRUE(expansion.ok);
        ASSERT_EQ(recording.pixels, pixels);
        EXPECT_EQ(lzwState.nextCode, 4096);
    }
}

// minCodeSize 2, then codes that each name nextCode: strings of 2, 3, ...
// zeros up to entry 4095 (4,091 zeros), after which the table is full.
std::vector<Code> zeroRamp() {
    std::vector<Code> codes{{4, 3}, {0, 3}};
    uint16_t next = 6;
    uint8_t width = 3;
    for (uint16_t code = 6; code <= 4095; ++code) {
        codes.push_back({code, width});
        ++next;
        if (next >= (1u << width) && width < 12) {
            ++width;
        }
    }
    return codes;
}

TEST_P(LzwTest, StringsReachTheWriterWholeAndInOrder) {
    // Several strings may share one call, but a string is never split: every
    // call ends where a string ends. The strings are zeros of 1, 2, ...,
    // 4,091 pixels, then thirty of 4,091.
    std::vector<Code> codes = zeroRamp();
    for (int i = 0; i < 30; ++i) {
        codes.push_back({4095, 12});
    }
    codes.push_back({5, 12});
    std::set<size_t> stringEnds;
    size_t end = 0;
    for (size_t length = 1; length <= 4091; ++length) {
        stringEnds.insert(end += length);
    }
    for (int i = 0; i < 30; ++i) {
        stringEnds.insert(end += 4091);
    }
    clearRecording();
    EXPECT_TRUE(expandAlone(packCodes(2, codes)).ok);
    EXPECT_EQ(recording.pixels, std::vector<uint8_t>(end, 0));
    size_t handed = 0;
    for (size_t i = 0; i < recording.runs.size(); ++i) {
        handed += recording.runs[i];
        ASSERT_TRUE(stringEnds.count(handed)) << "call " << i << " ends inside a string";
        // a call holds what gathered up to the stack's size, and one string more
        EXPECT_LT(recording.runs[i], PixelStackBytes + 4091) << "call " << i;
    }
}

TEST_P(LzwTest, ColourIndexesAreTranslatedOnTheWay) {
    for (int i = 0; i < 256; ++i) {
        ColourIndexMap[i] = uint8_t(255 - i);
    }
    clearRecording();
    EXPECT_TRUE(expandAlone(packCodes(2, {{4, 3}, {0, 3}, {3, 3}, {6, 3}, {5, 4}})).ok);
    EXPECT_EQ(recording.pixels, (std::vector<uint8_t>{255, 252, 255, 252}));
}

struct CodeCase {
    const char* name;
    uint8_t minCodeSize;
    std::vector<Code> codes;
    bool ok;
    std::vector<uint8_t> pixels;
};

TEST_P(LzwTest, CodeStreamEdgeCases) {
    const CodeCase cases[] = {
        {"code equal to nextCode repeats the previous string and its first pixel",
         2,
         {{4, 3}, {1, 3}, {6, 3}, {5, 3}},
         true,
         {1, 1, 1}},
        {"code beyond nextCode is decoded as nextCode",
         2,
         {{4, 3}, {1, 3}, {7, 3}, {5, 3}},
         true,
         {1, 1, 1}},
        {"a code beyond nextCode is remembered as nextCode",
         2,
         // 2, 7 (taken as 6 = "2 2"), 7 = the new entry "2 2 2"
         {{4, 3}, {2, 3}, {7, 3}, {7, 3}, {5, 4}},
         true,
         {2, 2, 2, 2, 2, 2}},
        {"width grows when nextCode reaches 8, not before",
         2,
         // entries 6 and 7 come with the 2nd and 3rd codes; the 4th is 4 bits
         {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {7, 4}, {5, 4}},
         true,
         {1, 2, 3, 2, 3}},
        {"clear code mid-stream resets the width and the table",
         2,
         {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 4}, {3, 3}, {6, 3}, {5, 3}},
         true,
         {1, 2, 3, 3, 3, 3}},
        {"the code after a clear code is a literal with no entry",
         2,
         // after clear: 3, then 6 = nextCode: "3 3"
         {{4, 3}, {1, 3}, {4, 3}, {3, 3}, {6, 3}, {5, 3}},
         true,
         {1, 3, 3, 3}},
        {"data without a leading clear code",
         2,
         {{1, 3}, {2, 3}, {6, 3}, {5, 4}},
         true,
         {1, 2, 1, 2}},
        {"clear code after clear code", 2, {{4, 3}, {4, 3}, {2, 3}, {5, 3}}, true, {2}},
        {"end code right after the clear code: no pixels", 2, {{4, 3}, {5, 3}}, true, {}},
        {"no codes at all", 2, {}, false, {}},
        {"minimum code size 1: clear 2, end 3; 3-bit codes from the second code",
         1,
         {{2, 2}, {1, 2}, {0, 3}, {4, 3}, {3, 3}},
         true,
         {1, 0, 1, 0}},
        {"minimum code size 11: 12-bit codes, literals keep their low byte",
         11,
         {{2048, 12}, {0x1FF, 12}, {2050, 12}, {2049, 12}},
         true,
         {0xFF, 0xFF, 0xFF}},
        {"minimum code size 11: a literal past 255 read from the table, and the entry after it",
         11,
         {{2048, 12}, {0x1FF, 12}, {0x3AB, 12}, {2050, 12}, {2049, 12}},
         true,
         {0xFF, 0xAB, 0xFF, 0xAB}},
        {"no end code, terminator: pixels stored, then failure",
         2,
         {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 4}},
         false,
         {1, 2, 3, 3}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearRecording();
        Expansion expansion = expandAlone(packCodes(c.minCodeSize, c.codes));
        EXPECT_EQ(expansion.ok, c.ok);
        EXPECT_EQ(recording.pixels, c.pixels);
    }
}

TEST_P(LzwTest, MinimumCodeSizeOutsideOneToElevenFails) {
    for (uint8_t minCodeSize : {0, 12, 13, 255}) {
        SCOPED_TRACE("minCodeSize " + std::to_string(minCodeSize));
        clearRecording();
        std::vector<uint8_t> data = {minCodeSize, 2, 0xFF, 0xFF, 0};
        EXPECT_FALSE(expandAlone(data).ok);
        EXPECT_TRUE(recording.pixels.empty());
    }
    EXPECT_FALSE(expandAlone({}).ok) << "no minimum code size byte";
}

// minCodeSize 7 makes every code a byte while the table holds fewer than 128
// entries: clear, the literals with a clear code before every hundredth, the
// end code, each at the byte its position says.
std::vector<Code> byteCodes(int literals, bool endCode) {
    std::vector<Code> codes{{128, 8}};
    for (int i = 0; i < literals; ++i) {
        if (i > 0 && i % 100 == 0) {
            codes.push_back({128, 8});
        }
        codes.push_back({uint16_t(i % 100), 8});
    }
    if (endCode) {
        codes.push_back({129, 8});
    }
    return codes;
}

std::vector<uint8_t> literalPixels(int literals) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < literals; ++i) {
        pixels.push_back(uint8_t(i % 100));
    }
    return pixels;
}

struct BufferCase {
    const char* name;
    int literals;
    int blockSize;
};

TEST_P(LzwTest, EndCodeAroundTheEndOfTheCodeBufferLeavesTheNextBlockIntact) {
    // The end code sits at byte literals + 1 of the data, and a byte further
    // for every clear code among the literals.
    const BufferCase cases[] = {
        {"end code at byte 60: fetched without a refill", 59, 255},
        {"end code at byte 61, terminator already read", 60, 255},
        {"end code at byte 62, terminator already read", 61, 255},
        {"data fill the buffer exactly, end code in its last byte", 62, 255},
        {"same, data in two sub-blocks of 32", 62, 32},
        {"same, last sub-block of one byte", 62, 63},
        {"end code in the second buffer", 63, 255},
        {"one byte a sub-block", 61, 1},
        // 1,024 bytes held at once: refilled once the next code starts at
        // byte 1,021 or later
        {"end code at byte 1,019", 1008, 255},
        {"end code at byte 1,020", 1009, 255},
        {"end code at byte 1,021, terminator already read", 1010, 255},
        {"end code at byte 1,022", 1011, 255},
        {"data fill the big buffer exactly, end code in its last byte", 1012, 255},
        {"same, one byte a sub-block", 1012, 1},
        {"end code in the second big buffer", 1013, 255},
    };
    for (const BufferCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearRecording();
        Expansion expansion = expandAlone(packCodes(7, byteCodes(c.literals, true), c.blockSize));
        EXPECT_TRUE(expansion.ok);
        EXPECT_TRUE(expansion.sentinelNext);
        EXPECT_EQ(recording.pixels, literalPixels(c.literals));
    }
}

TEST_P(LzwTest, DataCutShortKeepThePixelsBeforeTheCut) {
    std::vector<uint8_t> whole = packCodes(7, byteCodes(100, true));
    // whole: minCodeSize, size 102, clear, 100 literals, end, terminator
    for (size_t kept : {size_t{1}, size_t{2}, size_t{3}, size_t{50}, size_t{64}, size_t{65},
                        size_t{66}, size_t{102}}) {
        SCOPED_TRACE("file cut after " + std::to_string(kept) + " bytes");
        clearRecording();
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(kept));
        attachBytes(cut);
        EXPECT_FALSE(expandImageData(testExpansion));
        // bytes 0 and 1 are the code size and block size, byte 2 the clear code
        int literals = kept > 3 ? int(kept) - 3 : 0;
        EXPECT_EQ(recording.pixels, literalPixels(literals));
    }
}

struct EndlessCase {
    const char* name;
    // pixels the data code, with no end code after them
    size_t coded;
    // the image's pixels, and those a writer can store
    uint32_t image;
    uint32_t storable;
    // the data end with their terminator, not with the file
    bool terminator;
    bool ok;
};

TEST_P(LzwTest, DataWithoutEndCodeAreWholeOnceEveryPixelCame) {
    const EndlessCase cases[] = {
        {"every pixel, then the terminator", 500, 500, UINT32_MAX, true, true},
        {"more pixels than the image has", 500, 400, UINT32_MAX, true, true},
        {"one pixel short", 500, 501, UINT32_MAX, true, false},
        {"every pixel, then the end of the file", 500, 500, UINT32_MAX, false, false},
        {"every pixel, the last ones only read through", 500, 500, 100, true, true},
        {"one short, the last ones only read through", 500, 501, 100, true, false},
        {"nothing storable, every pixel", 500, 500, 0, true, true},
        {"the image's size not told", 500, UINT32_MAX, UINT32_MAX, true, false},
    };
    for (const EndlessCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> pixels = mixedPixels(c.coded, 2, 5);
        std::vector<uint8_t> data = lzwImageData(pixels, 2, 255, true, false);
        clearRecording();
        testExpansion.imagePixels = c.image;
        testExpansion.storablePixels = c.storable;
        if (c.terminator) {
            Expansion expansion = expandAlone(data);
            EXPECT_EQ(expansion.ok, c.ok);
            EXPECT_TRUE(expansion.sentinelNext) << "the next block is read intact";
        } else {
            data.pop_back();
            attachBytes(data);
            EXPECT_EQ(expandImageData(testExpansion), c.ok);
        }
        const size_t stored = std::min<size_t>(c.coded, c.storable);
        ASSERT_GE(recording.pixels.size(), stored);
        EXPECT_EQ(
            std::vector<uint8_t>(recording.pixels.begin(), recording.pixels.begin() + long(stored)),
            std::vector<uint8_t>(pixels.begin(), pixels.begin() + long(stored)));
    }
}

std::vector<size_t> pixelsAtPolls;
void notePoll() {
    pixelsAtPolls.push_back(recording.pixels.size());
}

TEST_P(LzwTest, PollsComeWhereA64ByteWindowWouldBeRefilled) {
    // The program's timing counts polls: one where a 64-byte window refilled
    // once its next code started at byte 61 or later would have refilled,
    // every pixel before it already handed to the writer. 3-bit codes
    // (clear, literal, literal, again and again, so the width stays) start
    // at every bit offset.
    HostHooks saved = hostHooks;
    hostHooks.poll = notePoll;
    pixelsAtPolls.clear();
    EXPECT_TRUE(expandAlone(packCodes(2, {{4, 3}, {5, 3}})).ok);
    const size_t hostPollsPerPoll = pixelsAtPolls.size();
    ASSERT_GE(hostPollsPerPoll, 1u);

    std::vector<Code> codes;
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 3000; ++i) {
        codes.insert(codes.end(), {{4, 3}, {uint16_t(i % 4), 3}, {uint16_t(i / 4 % 4), 3}});
        pixels.insert(pixels.end(), {uint8_t(i % 4), uint8_t(i / 4 % 4)});
    }
    codes.push_back({5, 3});
    std::vector<size_t> expected{0};
    size_t windowStart = 0;
    size_t bit = 0;
    size_t pixelsBefore = 0;
    for (const Code& code : codes) {
        if (bit >= (windowStart + 61) * 8) {
            windowStart = bit / 8;
            expected.push_back(pixelsBefore);
        }
        bit += code.width;
        pixelsBefore += code.value < 4 ? 1 : 0;
    }
    pixelsAtPolls.clear();
    clearRecording();
    EXPECT_TRUE(expandAlone(packCodes(2, codes)).ok);
    hostHooks = saved;
    EXPECT_EQ(recording.pixels, pixels);
    std::vector<size_t> seen;
    for (size_t i = 0; i < pixelsAtPolls.size(); i += hostPollsPerPoll) {
        seen.push_back(pixelsAtPolls[i]);
    }
    EXPECT_EQ(pixelsAtPolls.size(), seen.size() * hostPollsPerPoll);
    EXPECT_EQ(seen, expected);
}

TEST_P(LzwTest, PollsComeAtTheSamePixelsWithEveryLoop) {
    // The exact cadence is shown above for the portable loop over short
    // codes; every loop must poll where the reference decoder does, over
    // streams of short and long strings at every code width. The decoder's
    // own poll is counted here, each one once.
    testExpansion.poll = notePoll;
    for (uint8_t minCodeSize : {uint8_t{2}, uint8_t{5}, uint8_t{8}}) {
        SCOPED_TRACE("minCodeSize " + std::to_string(minCodeSize));
        const std::vector<uint8_t> data =
            lzwImageData(mixedPixels(40000, minCodeSize, minCodeSize + 40u), minCodeSize);
        const std::vector<uint64_t> expected = referenceExpand(data).pixelsAtPolls;
        ASSERT_GE(expected.size(), data.size() / 64);
        pixelsAtPolls.clear();
        clearRecording();
        EXPECT_TRUE(expandAlone(data).ok);
        EXPECT_EQ(std::vector<uint64_t>(pixelsAtPolls.begin(), pixelsAtPolls.end()), expected);
    }
}

std::vector<uint16_t> bitsAtPolls;
void noteBitAtPoll() {
    bitsAtPolls.push_back(lzwState.bitPosition);
}

TEST_P(LzwTest, PollsComeAtTheSameCodesWhetherOrNotPixelsAreHandedOn) {
    // Without the hand-on a poll is served inside the run of codes; it must
    // come where the poll that hands on comes, and as often.
    HostHooks saved = hostHooks;
    hostHooks.poll = noteBitAtPoll;
    for (uint8_t minCodeSize : {uint8_t{2}, uint8_t{5}, uint8_t{8}}) {
        SCOPED_TRACE("minCodeSize " + std::to_string(minCodeSize));
        const std::vector<uint8_t> pixels = mixedPixels(40000, minCodeSize, minCodeSize + 50u);
        const std::vector<uint8_t> data = lzwImageData(pixels, minCodeSize);
        std::vector<uint16_t> polls[2];
        for (int pass = 0; pass < 2; ++pass) {
            testExpansion.handOnBeforePoll = pass == 0;
            bitsAtPolls.clear();
            clearRecording();
            EXPECT_TRUE(expandAlone(data).ok);
            polls[pass] = bitsAtPolls;
            EXPECT_EQ(recording.pixels, pixels);
        }
        testExpansion.handOnBeforePoll = true;
        EXPECT_GE(polls[0].size(), data.size() / 64);
        EXPECT_EQ(polls[1], polls[0]);
    }
    hostHooks = saved;
}

TEST_P(LzwTest, TheDensestShortStringsNeverOverrunThePixelStack) {
    // Strings of up to eight pixels in 3- to 5-bit codes, a clear code once
    // the codes would grow to 6 bits: about 1.5 pixels a bit, more than the
    // stack holds between two refills of the code buffer. Pixels for a
    // buffer must still go on once the stack is full, whether the stop polls
    // or refills.
    std::vector<Code> codes;
    std::vector<uint8_t> pixels;
    for (int cycle = 0; cycle < 800; ++cycle) {
        const uint8_t colour = uint8_t(cycle % 4);
        codes.push_back({4, uint8_t(cycle == 0 ? 3 : 6)});
        codes.push_back({colour, 3});
        pixels.push_back(colour);
        // Each code names the entry made by the code before it, one pixel
        // longer each time, 2 to 8 pixels; then the 8 again and again.
        uint16_t nextCode = 6;
        uint8_t width = 3;
        for (uint16_t code = 6; width < 6; code = std::min<uint16_t>(code + 1, 12)) {
            codes.push_back({code, width});
            pixels.insert(pixels.end(), size_t(code) - 4u, colour);
            if (++nextCode == (1u << width)) {
                ++width;
            }
        }
    }
    codes.push_back({5, 6});
    const std::vector<uint8_t> data = packCodes(2, codes);
    for (bool handOn : {true, false}) {
        SCOPED_TRACE(handOn ? "handed on at polls" : "handed on in full stacks");
        testExpansion.handOnBeforePoll = handOn;
        clearRecording();
        const Expansion expansion = expandAlone(data);
        testExpansion.handOnBeforePoll = true;
        EXPECT_TRUE(expansion.ok);
        EXPECT_EQ(recording.pixels, pixels);
    }
}

TEST_P(LzwTest, PixelsForABufferGoToTheWriterInFullStacks) {
    // A picture decoded into a buffer is not seen before it is whole: its
    // pixels wait for a full stack, not for the next poll, in every kind of
    // stream (short strings, long ones, clear codes), and the picture is the
    // same as when each poll hands them on.
    std::vector<uint8_t> pixels = mixedPixels(60000, 8, 11);
    for (uint8_t minCodeSize : {uint8_t{2}, uint8_t{8}}) {
        SCOPED_TRACE("minCodeSize " + std::to_string(minCodeSize));
        std::vector<uint8_t> used = pixels;
        for (uint8_t& pixel : used) {
            pixel = uint8_t(pixel % (1u << minCodeSize));
        }
        testExpansion.handOnBeforePoll = false;
        clearRecording();
        Expansion expansion = expandAlone(lzwImageData(used, minCodeSize));
        testExpansion.handOnBeforePoll = true;
        EXPECT_TRUE(expansion.ok);
        EXPECT_EQ(recording.pixels, used);
        ASSERT_GE(recording.runs.size(), 2u);
        for (size_t i = 0; i + 1 < recording.runs.size(); ++i) {
            EXPECT_GE(recording.runs[i], PixelStackBytes) << "run " << i;
        }
    }
}

int pollsSeen = 0;
void countPoll() {
    ++pollsSeen;
}

TEST_P(LzwTest, EveryRefillOfTheCodeBufferPolls) {
    // The poll (the selection step, or one check of the scroll keys) reads
    // the shift flags, and every BIOS keyboard call reaches the host's poll.
    std::vector<uint8_t> data = lzwImageData(mixedPixels(50000, 8, 3), 8);
    HostHooks saved = hostHooks;
    hostHooks.poll = countPoll;
    pollsSeen = 0;
    EXPECT_TRUE(expandAlone(data).ok);
    hostHooks = saved;
    EXPECT_GE(pollsSeen, int(data.size() / 64));
}

// Streams whose first code after the clear code (minimum code size 2: clear
// 4, end 5, first table code 6) names an entry not made yet. The stale one
// makes entry 6 on top of its code 7 and then asks for 6: read as the table
// stands, its pixels would come from whatever an earlier image left in entry
// 7. The filler is such a stream that makes entry 7 (the string 2 3).
std::vector<Code> staleEntryCodes() {
    return {{4, 3}, {7, 3}, {1, 3}, {6, 3}, {5, 4}};
}
std::vector<Code> entrySevenCodes() {
    return {{4, 3}, {6, 3}, {2, 3}, {3, 3}, {5, 4}};
}

TEST_P(LzwTest, ACodeNamingNoEntryDecodesTheSameAfterAnyStream) {
    // 7 is the literal of its low byte, and entry 6 is that pixel and 1.
    const std::vector<uint8_t> sound = {7, 1, 7, 1};
    struct Before {
        const char* name;
        std::vector<std::vector<uint8_t>> streams;
    };
    const Before befores[] = {
        {"first in the process", {}},
        {"after the stream that fills entry 7", {packCodes(2, entrySevenCodes())}},
        {"after a well-formed image", {lzwImageData({3, 2, 1, 0, 0, 1, 2, 3, 3, 3, 0}, 2)}},
        {"after both, twice",
         {packCodes(2, entrySevenCodes()), lzwImageData({0, 1, 2, 3, 3, 2, 1}, 2),
          packCodes(2, entrySevenCodes())}},
        {"after itself", {packCodes(2, staleEntryCodes())}},
    };
    for (const Before& before : befores) {
        SCOPED_TRACE(before.name);
        for (const std::vector<uint8_t>& stream : before.streams) {
            expandAlone(stream);
        }
        clearRecording();
        Expansion expansion = expandAlone(packCodes(2, staleEntryCodes()));
        EXPECT_TRUE(expansion.ok);
        EXPECT_TRUE(expansion.sentinelNext);
        EXPECT_EQ(recording.pixels, sound);
    }
    clearRecording();
    EXPECT_TRUE(expandAlone(packCodes(2, entrySevenCodes())).ok);
    EXPECT_EQ(recording.pixels, (std::vector<uint8_t>{6, 2, 3})) << "the filler itself";
}

TEST_P(LzwTest, EntriesBuiltOnACodeNamingNoEntryNeverLoop) {
    // A literal after the clear code that names an entry not yet made (300)
    // becomes the prefix of entry 258; entry 300 is later made on top of
    // 258. Walked as prefix chains this would go round for ever; here 258 is
    // and stays 44 1, and 300 is 258's string and a 1.
    std::vector<Code> codes{{256, 9}, {300, 9}, {1, 9}};
    for (int entry = 259; entry < 299; ++entry) {
        codes.push_back({1, 9});
    }
    // 258 makes entry 299; the 1 after it makes entry 300 = 258 + 1
    codes.push_back({258, 9});
    codes.push_back({1, 9});
    codes.push_back({300, 9});
    codes.push_back({257, 9});
    clearRecording();
    Expansion expansion = expandAlone(packCodes(8, codes));
    EXPECT_TRUE(expansion.ok);
    std::vector<uint8_t> expected = {44};
    expected.insert(expected.end(), 41, 1);
    expected.insert(expected.end(), {44, 1, 1, 44, 1, 1});
    EXPECT_EQ(recording.pixels, expected);
}

TEST_P(LzwTest, LongStringsPastWhatCanBeStoredAreReadThroughNotExpanded) {
    // 4,091-pixel strings at 12 bits: a small file that would expand to
    // hundreds of millions of pixels. Past storablePixels no string goes to
    // the writer, yet the input still ends right after the terminator.
    std::vector<Code> codes = zeroRamp();
    for (int i = 0; i < 200000; ++i) {
        codes.push_back({4095, 12});
    }
    codes.push_back({5, 12});
    std::vector<uint8_t> data = packCodes(2, codes);
    clearRecording();
    testExpansion.storablePixels = 100 * 480;
    Expansion expansion = expandAlone(data);
    EXPECT_TRUE(expansion.ok);
    EXPECT_TRUE(expansion.sentinelNext);
    EXPECT_GE(recording.pixels.size(), testExpansion.storablePixels);
    EXPECT_LT(recording.pixels.size(), testExpansion.storablePixels + 4096);
    EXPECT_EQ(lzwState.nextCode, 4096);
}

TEST_P(LzwTest, NoStorablePixelsMeansNoWriterCall) {
    testExpansion.storablePixels = 0;
    clearRecording();
    Expansion expansion = expandAlone(lzwImageData(mixedPixels(5000, 8, 1), 8));
    EXPECT_TRUE(expansion.ok);
    EXPECT_TRUE(expansion.sentinelNext);
    EXPECT_TRUE(recording.runs.empty());
}

// What lzwTableMarks promise: zeros past each mark, and below literalsMade
// the literals of literalsMap.
void expectMarksHold() {
    const LzwTableMarks& marks = lzwTableMarks;
    for (uint32_t code = marks.infoWrittenEnd; code <= LzwTableEntries; ++code) {
        ASSERT_EQ(lzwTables.stringInfo[code], 0u) << "entry " << code;
    }
    for (uint32_t code = marks.shortCutsEnd; code <= LzwTableEntries; ++code) {
        ASSERT_EQ(lzwTables.skipTo[code], 0u) << "short cut " << code;
    }
    for (uint32_t code = 0; code < marks.literalsMade; ++code) {
        const uint8_t pixel = marks.literalsMap[code & 0xFF];
        ASSERT_EQ(lzwTables.stringBlocks[code], pixel) << "literal " << code;
        ASSERT_EQ(lzwTables.stringInfo[code] >> 20, 1u) << "literal " << code;
        ASSERT_EQ(lzwTables.stringInfo[code] & 0xFF, pixel) << "literal " << code;
    }
}

TEST_P(LzwTest, TheTableMarksSayWhatTheTablesHoldAfterEveryImageAndPicture) {
    // Long strings (short cuts set), clear codes, a read-through, code sizes
    // narrow and wide, a colour map that changes, and the forgetting at a
    // picture's start between them.
    for (int round = 0; round < 2; ++round) {
        for (uint8_t minCodeSize : {uint8_t{8}, uint8_t{2}, uint8_t{11}, uint8_t{5}}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", minCodeSize " +
                         std::to_string(minCodeSize));
            std::vector<uint8_t> pixels = repeatedStretches(50000, minCodeSize);
            for (uint8_t& pixel : pixels) {
                pixel = uint8_t(pixel % (1u << std::min<uint8_t>(minCodeSize, 8)));
            }
            ColourIndexMap[7] = uint8_t(round == 0 ? 7 : 9);
            testExpansion.storablePixels = minCodeSize == 2 ? 20000 : UINT32_MAX;
            expandAlone(lzwImageData(pixels, minCodeSize));
            expectMarksHold();
            // A full table kept without a clear code, then cleared: on both
            // the expansion's way and the read-through's.
            for (uint32_t storable : {UINT32_MAX, 1000u}) {
                testExpansion.storablePixels = storable;
                std::vector<Code> codes = zeroRamp();
                codes.insert(codes.end(), {{0, 12}, {4, 12}, {0, 3}, {6, 3}, {5, 3}});
                expandAlone(packCodes(2, codes));
                expectMarksHold();
            }
            if (minCodeSize == 11) {
                forgetEarlierImages();
                expectMarksHold();
            }
        }
    }
    ColourIndexMap[7] = 7;
}

} // namespace
