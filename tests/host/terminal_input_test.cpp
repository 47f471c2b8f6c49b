// The terminal's input bytes against the keys and answers they must give, one
// row a sequence, in the forms of xterm, the VT220, the Linux console and the
// kitty keyboard protocol; and sequences cut across reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal_input.h"
#include "platform/keyboard.h"

namespace {

using Kind = TerminalEventKind;

TerminalEvent key(uint16_t code) {
    return {Kind::Key, code, 0, {}, {}};
}
TerminalEvent shift(Kind kind, uint8_t bit) {
    return {kind, 0, bit, {}, {}};
}
TerminalEvent plain(Kind kind) {
    return {kind, 0, 0, {}, {}};
}

std::string describe(const std::vector<TerminalEvent>& events) {
    std::string text;
    char part[64];
    for (const TerminalEvent& event : events) {
        std::snprintf(part, sizeof part, "[kind %d key %04X shift %d values", int(event.kind),
                      event.key, event.shiftBit);
        text += part;
        for (int value : event.values)
            text += " " + std::to_string(value);
        text += " text '" + event.text + "'] ";
    }
    return text;
}

std::string printable(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        if (c == '\x1b')
            text += "ESC";
        else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            text += "\\x" + std::to_string(static_cast<unsigned char>(c));
        else
            text += c;
    }
    return text;
}

struct InputCase {
    std::string bytes;
    bool kittyKeys;
    std::vector<TerminalEvent> expected;
};

TEST(TerminalInput, SequencesGiveTheirKeysAndAnswers) {
    const std::vector<InputCase> cases = {
        // single bytes
        {"\r", false, {key(KeyEnter)}},
        {"\n", false, {key(KeyEnter)}},
        {"\x7f", false, {key(KeyBackspace)}},
        {"\x08", false, {key(KeyBackspace)}},
        {"\t", false, {key(KeyTab)}},
        {" ", false, {key(KeySpace)}},
        {"aZ5", false, {key(0x1E61), key(0x2C5A), key(0x0635)}},
        {"\x03", false, {plain(Kind::Interrupt)}},
        {"\x1a", false, {plain(Kind::Suspend)}},
        {"\x01", false, {key(0x1E01)}},
        // UTF-8 typed: code page 437 where it has the character, nothing else
        {"\xc3\xa9", false, {key(0x0082)}},
        {"\xe2\x95\x90", false, {key(0x00CD)}},
        {"\xe2\x82\xac", false, {}},
        // xterm, normal and application cursor keys
        {"\x1b[A\x1b[B\x1b[C\x1b[D",
         false,
         {key(KeyUp), key(KeyDown), key(KeyRight), key(KeyLeft)}},
        {"\x1bOA\x1bOD", false, {key(KeyUp), key(KeyLeft)}},
        {"\x1b[H\x1b[F\x1bOH\x1bOF", false, {key(KeyHome), key(KeyEnd), key(KeyHome), key(KeyEnd)}},
        {"\x1bOP\x1bOQ\x1bOR\x1bOS", false, {key(KeyF1), key(KeyF2), key(KeyF3), key(KeyF4)}},
        {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         false,
         {key(KeyF5), key(KeyF6), key(KeyF7), key(KeyF8), key(KeyF9), key(KeyF10)}},
        {"\x1b[23~\x1b[24~", false, {key(0x8500), key(0x8600)}},
        {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
         false,
         {key(KeyPageUp), key(KeyPageDown), key(0x5200), key(0x5300)}},
        // VT220 / rxvt
        {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
         false,
         {key(KeyF1), key(KeyF2), key(KeyF3), key(KeyF4)}},
        {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
         false,
         {key(KeyHome), key(KeyEnd), key(KeyHome), key(KeyEnd)}},
        // the Linux console
        {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         false,
         {key(KeyF1), key(KeyF2), key(KeyF3), key(KeyF4), key(KeyF5)}},
        // modifiers: Shift with the scrolling keys holds a shift
        {"\x1b[1;2A", false, {shift(Kind::ShiftHold, RightShiftDown)}},
        {"\x1b[1;2B", false, {shift(Kind::ShiftHold, LeftShiftDown)}},
        {"\x1b[5;2~", false, {shift(Kind::ShiftHold, RightShiftDown)}},
        {"\x1b[6;2~", false, {shift(Kind::ShiftHold, LeftShiftDown)}},
        {"\x1b[1;5A", false, {key(KeyUp)}},
        {"\x1b[1;2P\x1bO2Q", false, {key(KeyF1), key(KeyF2)}},
        {"\x1b[Z", false, {key(0x0F00)}},
        // Alt with a letter: its scan code, no character
        {"\x1bx", false, {key(0x2D00)}},
        {"\x1b\x1b[A", false, {key(KeyEscape), key(KeyUp)}},
        // the kitty keyboard protocol
        {"\x1b[57441u\x1b[57441;2:3u",
         true,
         {shift(Kind::ShiftDown, LeftShiftDown), shift(Kind::ShiftUp, LeftShiftDown)}},
        {"\x1b[57447;2u\x1b[57447;2:3u",
         true,
         {shift(Kind::ShiftDown, RightShiftDown), shift(Kind::ShiftUp, RightShiftDown)}},
        {"\x1b[97u\x1b[97;1:3u", true, {key(0x1E61)}},
        {"\x1b[97:65;2u", true, {key(0x1E41)}},
        {"\x1b[97;65u", true, {key(0x1E41)}},
        {"\x1b[13u\x1b[27u\x1b[9u\x1b[127u",
         true,
         {key(KeyEnter), key(KeyEscape), key(KeyTab), key(KeyBackspace)}},
        {"\x1b[99;5u", true, {plain(Kind::Interrupt)}},
        {"\x1b[122;5u", true, {plain(Kind::Suspend)}},
        {"\x1b[1;2A", true, {key(KeyUp)}},
        {"\x1b[1;1:2B\x1b[1;1:3B", true, {key(KeyDown)}},
        {"\x1b[57414u", true, {key(0xE00D)}},
        // answers
        {"\x1b[?62;4;22c", false, {{Kind::DeviceAttributes, 0, 0, {62, 4, 22}, {}}}},
        {"\x1b_Gi=31;OK\x1b\\", false, {{Kind::GraphicsReply, 0, 0, {}, "i=31;OK"}}},
        {"\x1b[6;16;8t", false, {{Kind::CellSize, 0, 0, {16, 8}, {}}}},
        {"\x1b[?0u", false, {{Kind::KeyboardFlags, 0, 0, {0}, {}}}},
        // strings nobody asked for are passed over
        {"\x1bP1$r0m\x1b\\\x1b]11;rgb:0/0/0\x07"
         "a",
         false,
         {key(0x1E61)}},
    };
    for (const InputCase& row : cases) {
        TerminalInput input;
        input.kittyKeys = row.kittyKeys;
        std::vector<TerminalEvent> events;
        readTerminalBytes(input, row.bytes.data(), row.bytes.size(), events);
        EXPECT_EQ(events, row.expected) << printable(row.bytes) << " gave " << describe(events)
                                        << " expected " << describe(row.expected);
        EXPECT_TRUE(input.pending.empty()) << printable(row.bytes);
    }
}

TEST(TerminalInput, SequencesSplitAcrossReadsWaitForTheirEnd) {
    const std::string bytes = "\x1b[1;2A\x1b[15~\xc3\xa9\x1b_Gi=31;OK\x1b\\\x1b[?62;4c";
    std::vector<TerminalEvent> whole;
    TerminalInput once;
    readTerminalBytes(once, bytes.data(), bytes.size(), whole);
    ASSERT_EQ(whole.size(), 5u);
    for (size_t split = 1; split < bytes.size(); ++split) {
        TerminalInput input;
        std::vector<TerminalEvent> events;
        readTerminalBytes(input, bytes.data(), split, events);
        readTerminalBytes(input, bytes.data() + split, bytes.size() - split, events);
        EXPECT_EQ(events, whole) << "split at " << split;
    }
}

TEST(TerminalInput, LoneEscapeIsAKeyOnceTheTimeoutFlushes) {
    TerminalInput input;
    std::vector<TerminalEvent> events;
    readTerminalBytes(input, "\x1b", 1, events);
    EXPECT_TRUE(events.empty());
    flushTerminalInput(input, events);
    EXPECT_EQ(events, std::vector<TerminalEvent>{key(KeyEscape)});
    EXPECT_TRUE(input.pending.empty());

    // ESC then '[' typed by hand, and nothing more
    events.clear();
    readTerminalBytes(input, "\x1b[", 2, events);
    flushTerminalInput(input, events);
    EXPECT_EQ(events, (std::vector<TerminalEvent>{key(KeyEscape), key(0x1A5B)}));
}

TEST(TerminalInput, EndlessSequenceIsDroppedNotKept) {
    TerminalInput input;
    std::vector<TerminalEvent> events;
    std::string bytes = "\x1b_G" + std::string(LongestSequence * 2, 'A');
    readTerminalBytes(input, bytes.data(), bytes.size(), events);
    EXPECT_LE(input.pending.size(), LongestSequence);
    readTerminalBytes(input, "\x1b\\q", 3, events);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), key(0x1071));
}

} // namespace
