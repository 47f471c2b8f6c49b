// Sequences of one to four bytes: the lead byte's high bits give the length,
// each further byte (10xxxxxx) six more bits.
#include "platform/utf8.h"

namespace {

constexpr uint8_t ContinuationMask = 0xC0;
constexpr uint8_t ContinuationBits = 0x80;

// 1-4, or 0 for a byte that cannot lead a sequence
size_t sequenceLength(uint8_t lead) {
    return lead < 0x80           ? 1
           : (lead >> 5) == 0x6  ? 2
           : (lead >> 4) == 0xE  ? 3
           : (lead >> 3) == 0x1E ? 4
                                 : 0;
}

} // namespace

char32_t nextUtf8(const uint8_t* bytes, size_t size, size_t& at) {
    const uint8_t lead = bytes[at];
    const size_t length = sequenceLength(lead);
    if (length == 0 || length > size - at) {
        ++at;
        return BrokenUtf8;
    }
    char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        const uint8_t next = bytes[at + i];
        if ((next & ContinuationMask) != ContinuationBits) {
            ++at;
            return BrokenUtf8;
        }
        code = code << 6 | (next & 0x3Fu);
    }
    at += length;
    return code;
}
