// Fixed-width number texts of the list screen: the binary-to-decimal shift and
// the size, date and time fields built on it.
#include "selection/number_format.h"

namespace {

constexpr int MaxWidth = 255;
constexpr char OverflowMark = '$';

// Fields of the DOS packed date and time.
constexpr int DateYearShift = 9;
constexpr uint16_t DateYearMask = 0x7F;
constexpr int DateMonthShift = 5;
constexpr uint16_t DateMonthMask = 0x0F;
constexpr uint16_t DateDayMask = 0x1F;
constexpr int TimeHourShift = 11;
constexpr uint16_t TimeHourMask = 0x1F;
constexpr int TimeMinuteShift = 5;
constexpr uint16_t TimeMinuteMask = 0x3F;
// The packed year counts from 1980; the list shows two digits.
constexpr int DosYearBase = 80;

constexpr int32_t BytesPerKilobyte = 1024;
constexpr int32_t LargestKilobyteCount = 999;

} // namespace

void formatNumber(uint32_t value, char* destination, int width, char fill) {
    if (width <= 0)
        return;
    if (width > MaxWidth)
        width = MaxWidth;
    // One decimal digit per position, most significant first. Each bit of the
    // value enters at the bottom: every digit doubles and takes the carry of
    // the digit below it, so after 32 bits the digits hold the value.
    uint8_t digits[MaxWidth] = {};
    for (int bit = 31; bit >= 0; --bit) {
        uint8_t carry = static_cast<uint8_t>((value >> bit) & 1U);
        for (int position = width - 1; position >= 0; --position) {
            uint8_t doubled = static_cast<uint8_t>(digits[position] * 2 + carry);
            carry = doubled >= 10 ? 1 : 0;
            digits[position] = static_cast<uint8_t>(carry ? doubled - 10 : doubled);
        }
        if (carry) {
            for (int position = 0; position < width; ++position)
                destination[position] = OverflowMark;
            return;
        }
    }
    bool significant = false;
    for (int position = 0; position < width; ++position) {
        if (digits[position] != 0 || position == width - 1)
            significant = true;
        destination[position] = significant ? static_cast<char>('0' + digits[position]) : fill;
    }
}

void formatSize(int32_t size, char* destination) {
    int32_t kilobytes = size / BytesPerKilobyte;
    if (kilobytes <= LargestKilobyteCount) {
        formatNumber(static_cast<uint32_t>(kilobytes), destination, 3, ' ');
        destination[3] = 'k';
    } else {
        int32_t megabytes = (kilobytes + BytesPerKilobyte / 2) / BytesPerKilobyte;
        formatNumber(static_cast<uint32_t>(megabytes), destination, 3, ' ');
        destination[3] = 'm';
    }
    destination[4] = ' ';
}

void formatDate(uint16_t date, char* destination) {
    uint32_t month = (date >> DateMonthShift) & DateMonthMask;
    uint32_t day = date & DateDayMask;
    uint32_t year = (((date >> DateYearShift) & DateYearMask) + DosYearBase) % 100;
    formatNumber(month, destination, 2, ' ');
    destination[2] = '/';
    formatNumber(day, destination + 3, 2, '0');
    destination[5] = '/';
    formatNumber(year, destination + 6, 2, '0');
}

void formatTime(uint16_t time, char* destination) {
    destination[0] = ' ';
    formatNumber((time >> TimeHourShift) & TimeHourMask, destination + 1, 2, '0');
    destination[3] = ':';
    formatNumber((time >> TimeMinuteShift) & TimeMinuteMask, destination + 4, 2, '0');
}
