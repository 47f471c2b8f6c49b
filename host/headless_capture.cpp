// Captures of the headless host: the displayed picture as PNG, the text
// screen and the registers as JSON.
#include "host/headless_capture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/png_writer.h"
#include "platform/cp437.h"
#include "platform/emulated_pc.h"
#include "platform/render.h"
#include "platform/text_screen.h"

namespace {

// One frame, kept out of the stack: 300 KiB.
DisplayFrame captureFrame;

void appendNumbers(std::string& json, const int* values, size_t count) {
    json += '[';
    for (size_t i = 0; i < count; ++i) {
        json += (i == 0 ? "" : ", ") + std::to_string(values[i]);
    }
    json += ']';
}

} // namespace

std::string screenStateJson() {
    constexpr char HexDigits[] = "0123456789abcdef";
    std::string json = "{\n";
    json += "  \"mode\": " + std::to_string(emulatedPc.display.mode) + ",\n";
    json += "  \"tick\": " + std::to_string(emulatedPc.clock.ticks) + ",\n";
    int cursor[2] = {emulatedPc.text.cursorColumn, emulatedPc.text.cursorRow};
    json += "  \"cursor\": ";
    appendNumbers(json, cursor, 2);
    json += ",\n  \"startAddress\": " + std::to_string(emulatedPc.crtc.startAddress) + ",\n";
    int palette[17];
    for (size_t i = 0; i < 17; ++i) {
        palette[i] = emulatedPc.attribute.palette[i];
    }
    json += "  \"palette\": ";
    appendNumbers(json, palette, 17);
    json += ",\n  \"text\": [\n";
    for (int row = 0; row < TextRows; ++row) {
        json += "    \"";
        for (int column = 0; column < TextColumns; ++column) {
            uint8_t character =
                emulatedPc.text.cells[static_cast<size_t>(row * TextColumns + column) * 2];
            if (character == '"' || character == '\\') {
                json += '\\';
            }
            appendCp437AsUtf8(character, json);
        }
        json += row + 1 < TextRows ? "\",\n" : "\"\n";
    }
    json += "  ],\n  \"attr\": [\n";
    for (int row = 0; row < TextRows; ++row) {
        json += "    \"";
        for (int column = 0; column < TextColumns; ++column) {
            uint8_t attribute =
                emulatedPc.text.cells[static_cast<size_t>(row * TextColumns + column) * 2 + 1];
            json += HexDigits[attribute >> 4];
            json += HexDigits[attribute & 0x0F];
        }
        json += row + 1 < TextRows ? "\",\n" : "\"\n";
    }
    json += "  ]\n}\n";
    return json;
}

bool writeJsonCapture(const std::string& path) {
    std::string json = screenStateJson();
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(json.data(), 1, json.size(), file) == json.size();
    if (file != nullptr && std::fclose(file) != 0) {
        written = false;
    }
    if (!written) {
        std::fprintf(stderr, "vistrel: cannot write the capture %s: %s\n", path.c_str(),
                     std::strerror(errno));
    }
    return written;
}

bool writePngCapture(const std::string& path) {
    // The cursor is drawn when it is on the screen (its blink's visible phase).
    renderDisplay(captureFrame, emulatedPc.text.cursorRow < TextRows);
    std::string error;
    if (!writeFramePng(path, captureFrame, error)) {
        std::fprintf(stderr, "vistrel: cannot write the capture %s: %s\n", path.c_str(),
                     error.c_str());
        return false;
    }
    return true;
}
