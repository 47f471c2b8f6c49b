// The headless host's captures of the emulated screen.
#pragma once

#include <string>

// The screen's state as JSON: mode, tick, cursor, startAddress, palette,
// text (CP437 as UTF-8) and attr (two hex digits a cell).
std::string screenStateJson();
// Writes a capture; false after one line on standard error.
bool writeJsonCapture(const std::string& path);
bool writePngCapture(const std::string& path);
