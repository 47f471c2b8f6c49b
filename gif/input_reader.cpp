// The buffered input reader: bytes of the attached file served out of one
// 32,768-byte block, refilled by a single DOS read whenever it runs dry.
#include "gif/input_reader.h"

InputReader inputReader;

bool reserveInputBuffer() {
    inputReader.buffer = allocateParagraphs(InputBufferParagraphs);
    return inputReader.buffer != nullptr;
}

void attachInput(DosHandle handle) {
    // Whatever the previous file left in the buffer is dropped here.
    inputReader.handle = handle;
    inputReader.remaining = 0;
    inputReader.position = 0;
}

bool refillInput(uint16_t& value) {
    // remaining stays negative after a failed read, so every later call asks
    // DOS again and fails again: the reader keeps no end-of-file state.
    inputReader.position = 0;
    int32_t delivered = readFile(inputReader.handle, inputReader.buffer, InputBufferBytes);
    if (delivered <= 0) {
        inputReader.remaining = -1;
        return false;
    }
    // delivered is at most 32,768, so remaining fits its signed 16 bits.
    inputReader.remaining = static_cast<int16_t>(delivered - 1);
    value = inputReader.buffer[0];
    inputReader.position = 1;
    return true;
}

bool nextByte(uint16_t& value) {
    return takeByte(value);
}

// Both take what the buffer holds in one go and leave each refill to
// takeByte: the same bytes, reads and failures as count nextByte calls.
bool readBytes(uint8_t* destination, uint16_t count) {
    while (count > 0) {
        const uint16_t taken = takeSomeBytes(destination, count);
        if (taken == 0) {
            return false;
        }
        destination += taken;
        count = static_cast<uint16_t>(count - taken);
    }
    return true;
}

bool skipBytes(uint16_t count) {
    while (count > 0) {
        uint16_t held =
            inputReader.remaining > 0 ? static_cast<uint16_t>(inputReader.remaining) : 0;
        uint16_t taken = count < held ? count : held;
        if (taken == 0) {
            uint16_t value = 0;
            if (!takeByte(value)) {
                return false;
            }
            taken = 1;
        } else {
            inputReader.position = static_cast<uint16_t>(inputReader.position + taken);
            inputReader.remaining = static_cast<int16_t>(inputReader.remaining - taken);
        }
        count = static_cast<uint16_t>(count - taken);
    }
    return true;
}
