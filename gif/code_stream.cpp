// The code stream: the code buffer's refill from the image data's sub-blocks,
// the polls and the planned stop (see gif/code_stream.h).
#include "gif/code_stream.h"

#include <algorithm>

#include "gif/input_reader.h"

namespace {

// Moves the 0-3 unread bytes to the front and tops the buffer up with image
// data. Nothing after the terminator is ever taken: that byte belongs to the
// next block of the file.
[[gnu::noinline]] void refillCodeBuffer(LzwState& s) {
    uint8_t* const buffer = lzwTables.codeBuffer;
    uint16_t firstUnread = static_cast<uint16_t>(s.bitPosition >> 3);
    uint16_t kept =
        s.bytesHeld > firstUnread ? static_cast<uint16_t>(s.bytesHeld - firstUnread) : 0;
    // At most 3 bytes are kept, from at least byte 1,021 on: 4 bytes moved
    // as one word never overlap and stay inside the buffer's 16 spare bytes.
    static_assert(CodeBufferRefillByte >= 4 && CodeBufferBytes - CodeBufferRefillByte <= 4);
    uint32_t keptWord = 0;
    std::memcpy(&keptWord, buffer + firstUnread, sizeof keptWord);
    std::memcpy(buffer, &keptWord, sizeof keptWord);
    s.bitPosition = static_cast<uint16_t>(s.bitPosition & 7);
    // A poll not yet due moves to the front with the bytes it lies in.
    const uint16_t droppedBits = static_cast<uint16_t>(8 * firstUnread);
    s.pollBit = static_cast<uint16_t>(s.pollBit > droppedBits ? s.pollBit - droppedBits : 0);
    s.bytesHeld = kept;
    while (!s.dataEnded && s.bytesHeld < CodeBufferBytes) {
        uint16_t value = 0;
        if (s.blockLeft == 0) {
            // A size of 0 is the terminator; a failed read ends the data the
            // same way, keeping the bytes taken before it.
            if (!takeByte(value)) {
                s.dataEnded = true;
                break;
            }
            if (value == 0) {
                s.dataEnded = true;
                s.terminatorRead = true;
                break;
            }
            s.blockLeft = value;
        }
        uint16_t wanted =
            std::min<uint16_t>(static_cast<uint16_t>(CodeBufferBytes - s.bytesHeld), s.blockLeft);
        uint16_t taken = takeSomeBytes(buffer + s.bytesHeld, wanted);
        if (taken == 0) {
            s.dataEnded = true;
            break;
        }
        s.bytesHeld = static_cast<uint16_t>(s.bytesHeld + taken);
        s.blockLeft = static_cast<uint16_t>(s.blockLeft - taken);
    }
}

} // namespace

// Once the data have ended, the stop also comes where a code could reach past
// the bytes held, so that only a fetch that stopped needs to look.
[[gnu::noinline]] void serviceCodeBuffer(LzwState& s) {
    const bool pollDue = s.bitPosition >= s.pollBit;
    if (pollDue) {
        // The poll keeps the screen that started the decode alive; it must
        // leave the reader, these tables and the writer alone.
        s.image.poll();
    }
    if (s.bitPosition >= RefillBit) {
        refillCodeBuffer(s);
    }
    if (pollDue) {
        s.pollBit = nextPollBit(s.bitPosition);
    }
    planNextStop(s);
}
