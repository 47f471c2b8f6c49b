// What a terminal sends: its keys as escape sequences (xterm, VT220, the
// Linux console and the kitty keyboard protocol), printable UTF-8, and its
// answers to the host's questions, taken apart into events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TerminalEventKind : uint8_t {
    // a BIOS key code to queue
    Key,
    // a shift key went down or up (kitty keyboard protocol): shiftBit
    ShiftDown,
    ShiftUp,
    // Shift+Up/Down/PgUp/PgDn without the kitty protocol: hold shiftBit for
    // as long as the key's repeat goes on
    ShiftHold,
    // Ctrl+C: end the program
    Interrupt,
    // Ctrl+Z: suspend
    Suspend,
    // Primary Device Attributes answer; values holds its numbers
    DeviceAttributes,
    // kitty graphics protocol answer; text holds the part after "G"
    GraphicsReply,
    // CSI 6;h;w t: the cell size in pixels (values height, width)
    CellSize,
    // CSI ? flags u: the kitty keyboard protocol is spoken
    KeyboardFlags,
};

struct TerminalEvent {
    TerminalEventKind kind = TerminalEventKind::Key;
    // BIOS code (scan code high, character low) for Key
    uint16_t key = 0;
    // RightShiftDown or LeftShiftDown for the shift events
    uint8_t shiftBit = 0;
    std::vector<int> values;
    std::string text;
    bool operator==(const TerminalEvent&) const = default;
};

// The bytes of a sequence not yet complete, kept between reads.
struct TerminalInput {
    std::string pending;
    // the kitty keyboard protocol reports the shift keys themselves, so
    // Shift with an arrow is that arrow, not a held shift
    bool kittyKeys = false;
};

// Takes bytes read from the terminal; complete keys and answers go to events,
// an unfinished sequence waits in input.pending for the next read.
void readTerminalBytes(TerminalInput& input, const char* bytes, size_t count,
                       std::vector<TerminalEvent>& events);

// No more bytes came within the escape timeout: what is pending is a lone ESC
// (and whatever followed it), or a sequence cut short, which is dropped.
void flushTerminalInput(TerminalInput& input, std::vector<TerminalEvent>& events);

// Longest sequence kept waiting: beyond it the bytes are no sequence a
// terminal sends, and are dropped.
constexpr size_t LongestSequence = 256;
