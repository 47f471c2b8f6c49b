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

bool readBytes(uint8_t* destination, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t value = 0;
        if (!takeByte(value)) {
            return false;
        }
        destination[i] = static_cast<uint8_t>(value);
    }
    return true;
}

bool skipBytes(uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t value = 0;
        if (!takeByte(value)) {
            return false;
        }
    }
    return true;
}
