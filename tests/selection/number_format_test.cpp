// The fixed-width number texts: formatNumber against a decimal reference over
// whole ranges, and the size, date and time fields as tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "selection/number_format.h"

namespace {

std::string number(uint32_t value, int width, char fill) {
    std::string text(static_cast<size_t>(width) + 2, '#');
    formatNumber(value, text.data() + 1, width, fill);
    return text;
}

// Written the other way round: the decimal text from the library, then the
// fill and the overflow marks applied to it.
std::string referenceNumber(uint32_t value, int width, char fill) {
    std::string digits = std::to_string(value);
    std::string body;
    if (static_cast<int>(digits.size()) > width)
        body.assign(static_cast<size_t>(width), '$');
    else
        body = std::string(static_cast<size_t>(width) - digits.size(), fill) + digits;
    return "#" + body + "#";
}

TEST(FormatNumber, TableOfWidthsFillsAndOverflows) {
    struct Row {
        uint32_t value;
        int width;
        char fill;
        const char* expected;
    };
    const Row rows[] = {
        {1000, 3, ' ', "#$$$#"},
        {0, 3, ' ', "#  0#"},
        {7, 2, '0', "#07#"},
        {880, 3, ' ', "#880#"},
        {5, 3, ' ', "#  5#"},
        {0, 1, ' ', "#0#"},
        {0, 2, '0', "#00#"},
        {10, 1, ' ', "#$#"},
        {4294967295U, 10, ' ', "#4294967295#"},
        {4294967295U, 9, ' ', "#$$$$$$$$$#"},
        {1024, 4, ' ', "#1024#"},
        {0, 0, ' ', "##"},
        {123, 0, ' ', "##"},
        {100, 3, ' ', "#100#"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(number(row.value, row.width, row.fill), row.expected)
            << "value " << row.value << " width " << row.width << " fill '" << row.fill << "'";
}

TEST(FormatNumber, AgreesWithDecimalTextOverWholeRanges) {
    for (int width = 1; width <= 6; ++width)
        for (uint32_t value = 0; value <= 120000; ++value)
            for (char fill : {' ', '0'})
                ASSERT_EQ(number(value, width, fill), referenceNumber(value, width, fill))
                    << "value " << value << " width " << width;
    // Every bit position and its neighbours, in widths up to the longest.
    for (int bit = 0; bit < 32; ++bit)
        for (uint32_t value : {(1U << bit) - 1, 1U << bit, (1U << bit) + 1})
            for (int width : {1, 5, 9, 10, 11, 40, 255})
                ASSERT_EQ(number(value, width, ' '), referenceNumber(value, width, ' '))
                    << "value " << value << " width " << width;
}

template <int Width, typename Field, typename Format>
std::string field(Field value, Format format) {
    char text[Width + 1] = {};
    format(value, text);
    return std::string(text, Width);
}

TEST(FormatSize, KilobytesUpTo999ThenRoundedMegabytes) {
    struct Row {
        int32_t size;
        const char* expected;
    };
    const Row rows[] = {
        {0, "  0k "},       {1023, "  0k "},    {1024, "  1k "},       {123456, "120k "},
        {1023999, "999k "}, {1024000, "  1m "}, {1048575, "  1m "},    {1572863, "  1m "},
        {1572864, "  2m "}, {5000000, "  5m "}, {2147483647, "$$$m "},
    };
    for (const Row& row : rows)
        EXPECT_EQ(field<5>(row.size, formatSize), row.expected) << "size " << row.size;
}

constexpr uint16_t packDate(int year, int month, int day) {
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

constexpr uint16_t packTime(int hours, int minutes, int seconds) {
    return static_cast<uint16_t>(hours << 11 | minutes << 5 | seconds / 2);
}

TEST(FormatDateAndTime, PackedFieldsAsListed) {
    struct DateRow {
        uint16_t date;
        const char* expected;
    };
    const DateRow dates[] = {
        {packDate(1988, 3, 5), " 3/05/88"},   {packDate(2000, 12, 31), "12/31/00"},
        {packDate(1980, 1, 1), " 1/01/80"},   {packDate(2019, 10, 9), "10/09/19"},
        {packDate(2107, 12, 31), "12/31/07"}, {packDate(2045, 6, 30), " 6/30/45"},
    };
    for (const DateRow& row : dates)
        EXPECT_EQ(field<8>(row.date, formatDate), row.expected) << "date " << row.date;

    struct TimeRow {
        uint16_t time;
        const char* expected;
    };
    const TimeRow times[] = {
        {packTime(14, 7, 58), " 14:07"},
        {packTime(0, 0, 0), " 00:00"},
        {packTime(23, 59, 59), " 23:59"},
        {packTime(9, 30, 0), " 09:30"},
    };
    for (const TimeRow& row : times)
        EXPECT_EQ(field<6>(row.time, formatTime), row.expected) << "time " << row.time;
}

} // namespace
