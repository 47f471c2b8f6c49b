// The wrapping decimal conversion shared by the -m option and the F2 prompt.
#include "viewer/decimal.h"

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

int16_t wrappingDecimal(const char* text) {
    while (isWhiteSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = static_cast<uint16_t>(value * 10U + static_cast<unsigned>(*text - '0'));
    if (negative)
        value = static_cast<uint16_t>(0U - value);
    return static_cast<int16_t>(value);
}
