// Cutting a slide-file line into its first token, and the number of -d.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "slides/slide_file.h"

namespace {

TEST(SlideLine, FirstTokenIsCutAtEverySeparator) {
    struct Row {
        const char* line;
        const char* token; // nullptr: the line is only separators
    };
    const Row rows[] = {
        {"A.GIF\n", "A.GIF"},
        {"A.GIF\r\n", "A.GIF"},
        {"A.GIF,B.GIF\n", "A.GIF"},
        {"A.GIF B.GIF\n", "A.GIF"},
        {"A.GIF\tB.GIF", "A.GIF"},
        {" \t,,  C:\\PICS\\*.GIF , X\n", "C:\\PICS\\*.GIF"},
        {"-d 5\n", "-d"},
        {"-d-1\n", "-d-1"},
        {"", nullptr},
        {"\n", nullptr},
        {" \t\r\n,", nullptr},
    };
    for (const Row& row : rows) {
        char line[102] = {};
        std::strncpy(line, row.line, sizeof line - 1);
        const char* token = firstSlideToken(line);
        if (row.token == nullptr) {
            EXPECT_EQ(token, nullptr) << "line \"" << row.line << "\"";
        } else {
            ASSERT_NE(token, nullptr) << "line \"" << row.line << "\"";
            EXPECT_STREQ(token, row.token) << "line \"" << row.line << "\"";
        }
    }
}

TEST(SlideLine, DelayNumberFollowsDecimalConversionAndHoldsToSixteenBits) {
    struct Row {
        const char* number; // what follows "-d"
        int16_t seconds;
    };
    const Row rows[] = {
        {"5", 5},
        {"12s", 12},
        {"-1", -1},
        {"+7", 7},
        {"", 0},
        {"x3", 0},
        {"0", 0},
        {"32767", 32767},
        {"32768", 32767},
        {"99999", 32767},
        {"-32768", -32768},
        {"-99999", -32768},
        {"65541", 32767},
        {"123456789012345678901", 32767},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(slideDelaySeconds(row.number), row.seconds) << "-d" << row.number;
    }
}

} // namespace
