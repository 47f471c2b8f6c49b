// The headless host's script: one command a line, parsed up front.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ScriptCommandKind : uint8_t { Keys, Wait, Idle, Hold, CapturePng, CaptureJson };

struct ScriptCommand {
    ScriptCommandKind kind = ScriptCommandKind::Idle;
    // line of the script it came from, 1 on
    int line = 0;
    // Keys: the BIOS codes typed, in order
    std::vector<uint16_t> keys;
    // Wait, Hold: ticks of virtual time, 0-1,000,000,000
    uint32_t ticks = 0;
    // Hold: RightShiftDown or LeftShiftDown
    uint8_t shiftBit = 0;
    // captures: the file written, relative to the working directory
    std::string file;
};

// Parses the whole script; false with error naming the line on the first
// unknown command, key name or bad argument.
bool parseScript(const std::string& text, std::vector<ScriptCommand>& commands, std::string& error);

// The BIOS code of a key name of the script (ESC, F1, PGUP, ... or one
// printable character), or 0 when the name is unknown.
uint16_t scriptKeyCode(const std::string& name);

// The biggest script the host reads: far beyond any real one, and so little
// that a mistaken VISTREL_SCRIPT (/dev/zero, a disk image) cannot fill memory.
constexpr long long LargestScriptBytes = 16LL * 1024 * 1024;

// Reads the script file whole; false with error saying why when it cannot be
// read, or is a directory, a FIFO, a device or bigger than LargestScriptBytes.
bool readScriptFile(const char* path, std::string& text, std::string& error);
