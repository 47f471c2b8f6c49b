// The BIOS keyboard (INT 16h functions 00h, 01h, 02h), its 16-word ring, and
// the tick counter at 0040:006Ch.
#include "platform/keyboard.h"

#include <array>

#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"

namespace {

constexpr uint8_t RingSlots = 16;

uint8_t nextSlot(uint8_t slot) {
    return static_cast<uint8_t>((slot + 1) % RingSlots);
}

void pollHost() {
    if (hostHooks.poll != nullptr) {
        hostHooks.poll();
    }
}

// Scan codes of the US layout for ASCII 32-126: one row per key, the
// unshifted then the shifted character.
struct ScanKey {
    // the key's scan code, 02h-39h
    uint8_t scanCode;
    // the character without and with shift
    char plain;
    char shifted;
};
constexpr std::array<ScanKey, 48> UsLayout = {{
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
}};

} // namespace

bool pushKey(uint16_t code) {
    uint8_t next = nextSlot(emulatedPc.keyboard.tail);
    if (next == emulatedPc.keyboard.head) {
        return false;
    }
    emulatedPc.keyboard.ring[emulatedPc.keyboard.tail] = code;
    emulatedPc.keyboard.tail = next;
    return true;
}

bool keyBufferEmpty() {
    return emulatedPc.keyboard.head == emulatedPc.keyboard.tail;
}

int keyRoom() {
    int used = (emulatedPc.keyboard.tail - emulatedPc.keyboard.head + RingSlots) % RingSlots;
    return RingSlots - 1 - used;
}

uint16_t characterKeyCode(uint8_t character) {
    for (const ScanKey& key : UsLayout) {
        if (key.plain == static_cast<char>(character) ||
            key.shifted == static_cast<char>(character)) {
            return static_cast<uint16_t>(key.scanCode << 8 | character);
        }
    }
    return 0;
}

uint16_t readKey() {
    StandardOutput& output = emulatedPc.output;
    if (output.lineUnanswered) {
        output.lineUnanswered = false;
        if (hostHooks.messageAwaitsKey != nullptr) {
            hostHooks.messageAwaitsKey(output.lastLine.c_str());
        }
    }
    while (keyBufferEmpty()) {
        if (hostHooks.waitForKey == nullptr) {
            // No host to type anything (a tool linking the program alone):
            // answer as if ESC were pressed rather than wait for ever.
            return KeyEscape;
        }
        hostHooks.waitForKey();
    }
    uint16_t code = emulatedPc.keyboard.ring[emulatedPc.keyboard.head];
    emulatedPc.keyboard.head = nextSlot(emulatedPc.keyboard.head);
    return code;
}

uint16_t keyReady() {
    pollHost();
    return keyBufferEmpty() ? 0 : emulatedPc.keyboard.ring[emulatedPc.keyboard.head];
}

uint8_t shiftFlags() {
    pollHost();
    return emulatedPc.keyboard.shiftState;
}

uint16_t tickCount() {
    if (hostHooks.clockPoll != nullptr) {
        hostHooks.clockPoll();
    } else {
        pollHost();
    }
    return static_cast<uint16_t>(emulatedPc.clock.ticks);
}
