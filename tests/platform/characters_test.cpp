// The character helpers every folder shares: DOS's upper case over every
// byte, and UTF-8 read one code point at a time, broken sequences included.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/upper_case.h"
#include "platform/utf8.h"

namespace {

TEST(AsciiUpperCase, ChangesOnlyTheLettersAToZ) {
    // the C locale's toupper, which knows ASCII only
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<uint8_t>(value);
        EXPECT_EQ(asciiUpperCase(byte), static_cast<uint8_t>(std::toupper(value))) << value;
        EXPECT_EQ(asciiUpperCase(static_cast<char>(byte)), static_cast<char>(std::toupper(value)))
            << value;
        // a BIOS key word's character byte
        EXPECT_EQ(asciiUpperCase(static_cast<uint16_t>(value)), std::toupper(value)) << value;
    }
}

struct Utf8Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // each code point read in turn, and where it left the reading
    std::vector<char32_t> codes;
    std::vector<size_t> ends;
};

TEST(NextUtf8, ReadsEachSequenceAndStepsOneByteOverABrokenOne) {
    const Utf8Case cases[] = {
        {"ASCII", {'A', 0x7F}, {U'A', 0x7F}, {1, 2}},
        {"two, three and four bytes",
         {0xC3, 0xA9, 0xE2, 0x96, 0x88, 0xF0, 0x9F, 0x98, 0x80},
         {U'\u00E9', U'\u2588', U'\U0001F600'},
         {2, 5, 9}},
        {"a continuation byte leading", {0x80, 'a'}, {BrokenUtf8, U'a'}, {1, 2}},
        {"bytes that lead nothing", {0xFF, 0xF8}, {BrokenUtf8, BrokenUtf8}, {1, 2}},
        {"cut short by the end", {0xE2, 0x96}, {BrokenUtf8, BrokenUtf8}, {1, 2}},
        // the separator of a font's table must not be taken into the sequence
        {"a byte that does not continue",
         {0xC3, 0xFF, 'b'},
         {BrokenUtf8, BrokenUtf8, U'b'},
         {1, 2, 3}},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char32_t> codes;
        std::vector<size_t> ends;
        for (size_t at = 0; at < c.bytes.size();) {
            codes.push_back(nextUtf8(c.bytes.data(), c.bytes.size(), at));
            ends.push_back(at);
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(ends, c.ends);
    }
}

} // namespace
