// The headless script's syntax: every command, key names, comments, and the
// errors that stop a run before it starts.
#include <gtest/gtest.h>

#include "host/headless_script.h"
#include "platform/system_services.h"

namespace {

TEST(HeadlessScript, CommandsParseToWhatTheyDo) {
    const std::string script = "# a comment line\n"
                               "key ESC enter F1 f10 PGDN a A 1\n"
                               "type a b#\r\n"
                               "   \n"
                               "wait 19   # the rest of the line is a comment\n"
                               "idle\n"
                               "hold lshift 5\n"
                               "hold rshift 0\n"
                               "capture out/list.png\n"
                               "capture screen.JSON\n";
    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(parseScript(script, commands, error)) << error;
    ASSERT_EQ(commands.size(), 8U);
    EXPECT_EQ(commands[0].kind, ScriptCommandKind::Keys);
    EXPECT_EQ(commands[0].keys, (std::vector<uint16_t>{KeyEscape, KeyEnter, KeyF1, KeyF10,
                                                       KeyPageDown, 0x1E61, 0x1E41, 0x0231}));
    EXPECT_EQ(commands[0].line, 2);
    EXPECT_EQ(commands[1].keys, (std::vector<uint16_t>{0x1E61, KeySpace, 0x3062, 0x0423}))
        << "type takes the rest of the line, # included";
    EXPECT_EQ(commands[2].kind, ScriptCommandKind::Wait);
    EXPECT_EQ(commands[2].ticks, 19U);
    EXPECT_EQ(commands[2].line, 5);
    EXPECT_EQ(commands[3].kind, ScriptCommandKind::Idle);
    EXPECT_EQ(commands[4].kind, ScriptCommandKind::Hold);
    EXPECT_EQ(commands[4].shiftBit, LeftShiftDown);
    EXPECT_EQ(commands[4].ticks, 5U);
    EXPECT_EQ(commands[5].shiftBit, RightShiftDown);
    EXPECT_EQ(commands[6].kind, ScriptCommandKind::CapturePng);
    EXPECT_EQ(commands[6].file, "out/list.png");
    EXPECT_EQ(commands[7].kind, ScriptCommandKind::CaptureJson);
}

TEST(HeadlessScript, EveryNamedKeyHasItsBiosCode) {
    struct Case {
        const char* name;
        uint16_t code;
    };
    const Case cases[] = {
        {"ESC", 0x011B},   {"ENTER", 0x1C0D}, {"SPACE", 0x3920}, {"BACKSPACE", 0x0E08},
        {"TAB", 0x0F09},   {"F1", 0x3B00},    {"F5", 0x3F00},    {"F9", 0x4300},
        {"F10", 0x4400},   {"HOME", 0x4700},  {"END", 0x4F00},   {"PGUP", 0x4900},
        {"PGDN", 0x5100},  {"UP", 0x4800},    {"DOWN", 0x5000},  {"LEFT", 0x4B00},
        {"RIGHT", 0x4D00}, {"z", 0x2C7A},     {"?", 0x353F},     {"F11", 0},
        {"ab", 0},         {"\x01", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(scriptKeyCode(c.name), c.code) << c.name;
    }
}

TEST(HeadlessScript, BadLinesAreNamedByNumber) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"idle\njump 3\n", "line 2: unknown command 'jump'"},
        {"key ESC F11\n", "line 1: unknown key name 'F11'"},
        {"key\n", "line 1: 'key' names no key"},
        {"\n\nwait\n", "line 3: 'wait' takes one number of ticks"},
        {"wait -1\n", "line 1: 'wait' takes one number of ticks"},
        {"wait 5 6\n", "line 1: 'wait' takes one number of ticks"},
        {"idle now\n", "line 1: 'idle' takes nothing"},
        {"hold shift 3\n", "line 1: 'hold' takes lshift or rshift and a number of ticks"},
        {"hold lshift\n", "line 1: 'hold' takes lshift or rshift and a number of ticks"},
        {"capture screen.bmp\n", "line 1: 'capture' takes one file name ending in .png or .json"},
        {"type caf\xc3\xa9\n", "line 1: a character no key types in 'type'"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(parseScript(c.script, commands, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
}

} // namespace
