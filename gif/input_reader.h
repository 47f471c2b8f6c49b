// The one buffered byte reader over a DOS file handle: the file read front to
// back in 32,768-byte blocks, one DOS read per block, never a seek.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/system_services.h"

constexpr uint16_t InputBufferBytes = 32768;
// the buffer as DOS hands it out, in 16-byte paragraphs
constexpr uint16_t InputBufferParagraphs = InputBufferBytes / 16;

struct InputReader {
    // the 32,768-byte block from the memory pool; null until reserved
    uint8_t* buffer = nullptr;
    // the attached file
    DosHandle handle = NoHandle;
    // bytes still unread; decremented before each byte, negative when used up
    int16_t remaining = 0;
    // offset in buffer of the next unread byte, 0-32768
    uint16_t position = 0;
};

extern InputReader inputReader;

bool reserveInputBuffer();
void attachInput(DosHandle handle);
// false at end of file or on a read error; value is then left untouched
bool nextByte(uint16_t& value);
bool readBytes(uint8_t* destination, uint16_t count);
bool skipBytes(uint16_t count);

// The second half of nextByte, once remaining has gone negative: one DOS read
// of a whole buffer. Out of line, so the fast half below stays small.
bool refillInput(uint16_t& value);

// Up to most bytes that the buffer already holds, as that many nextByte calls
// would take them; 0 when the buffer is used up (the next nextByte refills).
inline uint16_t takeBufferedBytes(uint8_t* destination, uint16_t most);

// nextByte for the decompressor's inner loop: the same decrement, sign test
// and load, inlined; the same refill.
inline bool takeByte(uint16_t& value) {
    if (--inputReader.remaining >= 0) {
        value = inputReader.buffer[inputReader.position++];
        return true;
    }
    return refillInput(value);
}

// 1 to most bytes (most at least 1): what the buffer holds, or else one byte
// through takeByte's refill; 0 once a read fails. The same bytes, reads and
// failures as that many nextByte calls.
inline uint16_t takeSomeBytes(uint8_t* destination, uint16_t most) {
    const uint16_t taken = takeBufferedBytes(destination, most);
    if (taken != 0) {
        return taken;
    }
    uint16_t value = 0;
    if (!takeByte(value)) {
        return 0;
    }
    *destination = static_cast<uint8_t>(value);
    return 1;
}

inline uint16_t takeBufferedBytes(uint8_t* destination, uint16_t most) {
    if (inputReader.remaining <= 0) {
        return 0;
    }
    uint16_t count = most < static_cast<uint16_t>(inputReader.remaining)
                         ? most
                         : static_cast<uint16_t>(inputReader.remaining);
    // One library copy: a byte loop here was vectorised only behind a check
    // that the two buffers do not overlap, and went byte by byte below 8.
    std::memcpy(destination, inputReader.buffer + inputReader.position, count);
    inputReader.position = static_cast<uint16_t>(inputReader.position + count);
    inputReader.remaining = static_cast<int16_t>(inputReader.remaining - count);
    return count;
}
