// PNG files of the emulated screen, written the same way by every host.
#pragma once

#include <string>

#include "platform/emulated_pc.h"

// Writes the frame (6-bit EGA colours) as an 8-bit RGB PNG at its own size,
// with no time stamp, so that the same screen always gives the same bytes.
// False, with a reason in error, when the file cannot be written.
bool writeFramePng(const std::string& path, const DisplayFrame& frame, std::string& error);
