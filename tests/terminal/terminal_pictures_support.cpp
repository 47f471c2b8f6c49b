// Reading back the terminal host's screens: a sixel decoder and a kitty
// transmission reader of the tests' own.
#include "terminal_pictures_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>

#include "platform/cp437.h"

namespace {

uint32_t egaRgb(int value) {
    auto level = [value](int primary, int secondary) {
        return static_cast<uint32_t>(((value >> primary) & 1) * 170 +
                                     ((value >> secondary) & 1) * 85);
    };
    return level(2, 5) << 16 | level(1, 4) << 8 | level(0, 3);
}

int hexDigit(char c) {
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

std::string utf8Of(char32_t glyph) {
    std::string text;
    if (glyph < 0x80) {
        text += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
        text += static_cast<char>(0xC0 | (glyph >> 6));
        text += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (glyph >> 12));
        text += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (glyph & 0x3F));
    }
    return text;
}

std::string base64Decode(const std::string& text) {
    std::string out;
    uint32_t word = 0;
    int bits = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        if (value < 0)
            continue;
        word = word << 6 | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(word >> bits & 0xFF);
        }
    }
    return out;
}

// The transmissions' chunks: each command "keys;payload"; a first chunk has a=T.
std::vector<std::vector<std::string>> kittyTransmissions(const std::vector<std::string>& commands) {
    std::vector<std::vector<std::string>> transmissions;
    bool open = false;
    for (const std::string& command : commands) {
        if (command.empty() || command[0] != 'G')
            continue;
        const std::string keys = command.substr(1, command.find(';') - 1);
        if (keys.find("a=T") != std::string::npos) {
            transmissions.emplace_back();
            open = true;
        }
        if (!open)
            continue;
        transmissions.back().push_back(command.substr(1));
        if (keys.find("m=0") != std::string::npos)
            open = false;
    }
    // one still arriving is not a picture yet
    if (open)
        transmissions.pop_back();
    return transmissions;
}

} // namespace

std::string compareTextScreen(const TerminalModel& model, const TextCapture& capture) {
    const int left = (model.columns - 80) / 2;
    const int top = (model.rows - 25) / 2;
    char where[96];
    for (int row = 0; row < 25; ++row) {
        // the capture's characters, 00h (blank in the font) as a space
        std::u32string expected;
        const std::string bytes = capture.rowBytes(row);
        for (const char c : bytes) {
            const auto byte = static_cast<uint8_t>(c);
            expected += byte == 0 ? U' ' : static_cast<char32_t>(Cp437Unicode[byte]);
        }
        for (int column = 0; column < 80; ++column) {
            const ModelCell& cell = model.at(left + column, top + row);
            const int attribute = capture.attributeAt(column, row);
            const uint32_t foreground = egaRgb(capture.palette[attribute & 0x0F]);
            const uint32_t background = egaRgb(capture.palette[(attribute >> 4) & 0x07]);
            const bool blink = (attribute & 0x80) != 0;
            std::snprintf(where, sizeof where, "cell %d,%d: ", column, row);
            if (cell.glyph != expected[static_cast<size_t>(column)])
                return where + std::string("'") + utf8Of(cell.glyph) + "' where the capture has '" +
                       utf8Of(expected[static_cast<size_t>(column)]) +
                       "' (row: " + model.rowText(top + row) + ")";
            // a blank shows its background alone (an erased cell's pen
            // colour and blink are the terminal's business)
            const bool blank = cell.glyph == U' ';
            if (cell.background != background ||
                (!blank && (cell.foreground != foreground || cell.blink != blink))) {
                std::snprintf(where + std::strlen(where), sizeof where - std::strlen(where),
                              "colours %06X on %06X%s, capture %06X on %06X%s", cell.foreground,
                              cell.background, cell.blink ? " blinking" : "", foreground,
                              background, blink ? " blinking" : "");
                return where;
            }
        }
    }
    const bool cursorShown = capture.cursorRow < 25;
    if (model.cursorVisible != cursorShown)
        return cursorShown ? "the cursor is hidden" : "the cursor is shown";
    if (cursorShown && (model.cursorColumn != left + capture.cursorColumn ||
                        model.cursorRow != top + capture.cursorRow))
        return "the cursor is at " + std::to_string(model.cursorColumn - left) + "," +
               std::to_string(model.cursorRow - top) + ", the capture's at " +
               std::to_string(capture.cursorColumn) + "," + std::to_string(capture.cursorRow);
    return {};
}

void drawSixel(Canvas& canvas, const std::string& body, int left, int top) {
    size_t at = body.find('q');
    if (at == std::string::npos)
        return;
    ++at;
    uint32_t registers[256] = {};
    int colour = 0;
    int x = 0;
    int band = 0;
    auto number = [&]() {
        int value = 0;
        while (at < body.size() && body[at] >= '0' && body[at] <= '9')
            value = value * 10 + (body[at++] - '0');
        return value;
    };
    auto paint = [&](char sixel, int count) {
        const int bits = sixel - 0x3F;
        for (int i = 0; i < count; ++i, ++x) {
            for (int line = 0; line < 6; ++line) {
                if ((bits >> line & 1) == 0)
                    continue;
                const int px = left + x;
                const int py = top + band * 6 + line;
                if (px >= 0 && px < canvas.width && py >= 0 && py < canvas.height)
                    canvas.pixels[static_cast<size_t>(py * canvas.width + px)] = registers[colour];
            }
        }
    };
    while (at < body.size()) {
        const char c = body[at];
        if (c == '"') {
            ++at;
            for (int i = 0; i < 4; ++i) {
                number();
                if (at < body.size() && body[at] == ';')
                    ++at;
            }
        } else if (c == '#') {
            ++at;
            colour = number() & 255;
            if (at < body.size() && body[at] == ';') {
                ++at;
                number(); // 2: RGB
                int levels[3] = {0, 0, 0};
                for (int& level : levels) {
                    ++at;
                    level = number();
                }
                auto byteOf = [](int percent) {
                    return static_cast<uint32_t>((percent * 255 + 50) / 100);
                };
                registers[colour] =
                    byteOf(levels[0]) << 16 | byteOf(levels[1]) << 8 | byteOf(levels[2]);
            }
        } else if (c == '!') {
            ++at;
            const int count = number();
            paint(body[at++], count);
        } else if (c == '$') {
            x = 0;
            ++at;
        } else if (c == '-') {
            x = 0;
            ++band;
            ++at;
        } else if (c >= 0x3F && c <= 0x7E) {
            paint(c, 1);
            ++at;
        } else {
            ++at;
        }
    }
}

PictureCapture lastKittyPicture(const std::vector<std::string>& commands) {
    const auto transmissions = kittyTransmissions(commands);
    if (transmissions.empty())
        return {};
    std::string payload;
    for (const std::string& chunk : transmissions.back())
        payload += chunk.substr(chunk.find(';') + 1);
    const std::string png = base64Decode(payload);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kitty-" + std::to_string(getpid()) + ".png");
    std::ofstream(file, std::ios::binary)
        .write(png.data(), static_cast<std::streamsize>(png.size()));
    PictureCapture picture;
    try {
        picture = readPngCapture(file);
    } catch (const std::exception&) {
        // not a whole PNG: no picture to compare
    }
    std::filesystem::remove(file);
    return picture;
}

int lastKittyKey(const std::vector<std::string>& commands, const std::string& key) {
    const auto transmissions = kittyTransmissions(commands);
    if (transmissions.empty())
        return -1;
    const std::string& first = transmissions.back().front();
    const std::string keys = "," + first.substr(0, first.find(';')) + ",";
    const size_t at = keys.find("," + key + "=");
    if (at == std::string::npos)
        return 0;
    return std::atoi(keys.c_str() + at + key.size() + 2);
}

Canvas scaledCapture(const PictureCapture& capture, int width, int height) {
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.resize(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            canvas.pixels[static_cast<size_t>(y * width + x)] =
                capture.pixel(x * capture.width / width, y * capture.height / height);
    return canvas;
}
