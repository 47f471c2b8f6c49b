// The tests' terminal: only what the terminal host sends, each sequence as
// xterm reads it.
#include "terminal_model.h"

#include <algorithm>

namespace {

constexpr uint32_t EgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

std::vector<int> numbers(const std::string& body) {
    std::vector<int> values(1, 0);
    for (const char c : body) {
        if (c >= '0' && c <= '9')
            values.back() = values.back() * 10 + (c - '0');
        else if (c == ';')
            values.push_back(0);
    }
    return values;
}

// the end of a string sequence begun at `from`, after its ESC \ or BEL
size_t stringEnd(const std::string& bytes, size_t from) {
    for (size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] == 0x07)
            return i + 1;
        if (bytes[i] == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '\\')
            return i + 2;
    }
    return std::string::npos;
}

void appendUtf8(std::string& out, char32_t glyph) {
    if (glyph < 0x80) {
        out += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
        out += static_cast<char>(0xC0 | (glyph >> 6));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (glyph >> 12));
        out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    }
}

} // namespace

uint32_t ansiColourRgb(int index) {
    // ANSI's bits are blue 4, green 2, red 1; the EGA's red 4, green 2, blue 1
    const int ega = (index & 0x0A) | (index & 0x01) << 2 | (index & 0x04) >> 2;
    return EgaRgb[ega];
}

TerminalModel::TerminalModel(int columnCount, int rowCount)
    : columns(columnCount), rows(rowCount), cells(static_cast<size_t>(columnCount * rowCount)),
      mainCells(static_cast<size_t>(columnCount * rowCount)) {}

const ModelCell& TerminalModel::at(int column, int row) const {
    return cells[static_cast<size_t>(row * columns + column)];
}

std::string TerminalModel::rowText(int row) const {
    std::string text;
    for (int column = 0; column < columns; ++column)
        appendUtf8(text, at(column, row).glyph);
    return text;
}

void TerminalModel::put(char32_t glyph) {
    if (cursorColumn >= columns) {
        if (!autowrap) {
            cursorColumn = columns - 1;
        } else {
            cursorColumn = 0;
            cursorRow = std::min(cursorRow + 1, rows - 1);
        }
    }
    ModelCell& cell = cells[static_cast<size_t>(cursorRow * columns + cursorColumn)];
    cell = pen;
    cell.glyph = glyph;
    lastGlyph = glyph;
    ++cursorColumn;
    if (!autowrap && cursorColumn >= columns)
        cursorColumn = columns - 1;
}

void TerminalModel::csi(const std::string& body, char final) {
    const char prefix = body.empty() ? 0 : body[0];
    if (prefix == '?' && (final == 'h' || final == 'l')) {
        const bool on = final == 'h';
        for (const int mode : numbers(body.substr(1))) {
            if (mode == 25) {
                cursorVisible = on;
            } else if (mode == 7) {
                autowrap = on;
            } else if (mode == 1049) {
                if (on && !alternateScreen) {
                    mainCells = cells;
                    std::fill(cells.begin(), cells.end(), ModelCell{});
                } else if (!on && alternateScreen) {
                    cells = mainCells;
                }
                alternateScreen = on;
            }
        }
        return;
    }
    if (prefix == '>' && final == 'u') {
        ++keyboardModes;
        return;
    }
    if (prefix == '<' && final == 'u') {
        keyboardModes = std::max(0, keyboardModes - 1);
        return;
    }
    if (prefix == '?' || prefix == '>' || final == 'c' || final == 't')
        return;
    const std::vector<int> values = numbers(body);
    switch (final) {
    case 'H':
        cursorRow = std::clamp(std::max(1, values[0]) - 1, 0, rows - 1);
        cursorColumn =
            std::clamp(std::max(1, values.size() > 1 ? values[1] : 1) - 1, 0, columns - 1);
        return;
    case 'J':
        if (values[0] == 2)
            std::fill(cells.begin(), cells.end(),
                      ModelCell{ModelCell{}.glyph, pen.foreground, pen.background, false});
        return;
    case 'K': {
        // erased in the pen's background, as far as the mode says
        const int from = values[0] == 0 ? cursorColumn : 0;
        const int to = values[0] == 1 ? cursorColumn + 1 : columns;
        for (int column = from; column < std::min(to, columns); ++column) {
            ModelCell& cell = cells[static_cast<size_t>(cursorRow * columns + column)];
            cell = pen;
            cell.glyph = U' ';
        }
        return;
    }
    case 'G':
        cursorColumn = std::clamp(std::max(1, values[0]) - 1, 0, columns - 1);
        return;
    case 'd':
        cursorRow = std::clamp(std::max(1, values[0]) - 1, 0, rows - 1);
        return;
    case 'C':
        cursorColumn = std::min(columns - 1, cursorColumn + std::max(1, values[0]));
        return;
    case 'D':
        cursorColumn = std::max(0, cursorColumn - std::max(1, values[0]));
        return;
    case 'A':
        cursorRow = std::max(0, cursorRow - std::max(1, values[0]));
        return;
    case 'B':
        cursorRow = std::min(rows - 1, cursorRow + std::max(1, values[0]));
        return;
    case 'b':
        for (int i = 0; i < std::max(1, values[0]); ++i)
            put(lastGlyph);
        return;
    case 'r':
    case 'l':
    case 'h':
        // scroll regions and ANSI modes: not what the host's screens use
        return;
    case 'X':
        // erased in the pen's colours (background colour erase)
        for (int i = 0; i < std::max(1, values[0]) && cursorColumn + i < columns; ++i) {
            ModelCell& cell = cells[static_cast<size_t>(cursorRow * columns + cursorColumn + i)];
            cell = pen;
            cell.glyph = U' ';
        }
        return;
    case 'm':
        for (size_t i = 0; i < values.size(); ++i) {
            const int v = values[i];
            if (v == 0) {
                pen = ModelCell{};
            } else if (v == 5) {
                pen.blink = true;
            } else if (v == 25) {
                pen.blink = false;
            } else if ((v == 38 || v == 48) && i + 4 < values.size() + 0 && values[i + 1] == 2) {
                const uint32_t rgb = static_cast<uint32_t>(values[i + 2]) << 16 |
                                     static_cast<uint32_t>(values[i + 3]) << 8 |
                                     static_cast<uint32_t>(values[i + 4]);
                (v == 38 ? pen.foreground : pen.background) = rgb;
                i += 4;
            } else if (v >= 30 && v <= 37) {
                pen.foreground = ansiColourRgb(v - 30);
            } else if (v >= 90 && v <= 97) {
                pen.foreground = ansiColourRgb(v - 90 + 8);
            } else if (v >= 40 && v <= 47) {
                pen.background = ansiColourRgb(v - 40);
            } else if (v >= 100 && v <= 107) {
                pen.background = ansiColourRgb(v - 100 + 8);
            } else if (v == 39) {
                pen.foreground = ModelCell::DefaultColour;
            } else if (v == 49) {
                pen.background = ModelCell::DefaultColour;
            } else {
                unknown.push_back("SGR " + std::to_string(v));
            }
        }
        return;
    default:
        unknown.push_back("CSI " + body + final);
    }
}

void TerminalModel::feed(const std::string& bytes) {
    const std::string data = partial + bytes;
    partial.clear();
    size_t at = 0;
    while (at < data.size()) {
        const auto c = static_cast<uint8_t>(data[at]);
        if (c == 0x1b) {
            if (at + 1 >= data.size()) {
                partial = data.substr(at);
                return;
            }
            const char kind = data[at + 1];
            if (kind == '[') {
                size_t end = at + 2;
                while (end < data.size() && !(static_cast<uint8_t>(data[end]) >= 0x40 &&
                                              static_cast<uint8_t>(data[end]) <= 0x7E))
                    ++end;
                if (end >= data.size()) {
                    partial = data.substr(at);
                    return;
                }
                std::string body = data.substr(at + 2, end - at - 2);
                // intermediates (ESC [ 0 SP q) are not the model's concern
                csi(body, data[end]);
                at = end + 1;
            } else if (kind == '_' || kind == 'P' || kind == ']') {
                const size_t end = stringEnd(data, at + 2);
                if (end == std::string::npos) {
                    partial = data.substr(at);
                    return;
                }
                const std::string body = data.substr(at + 2, end - at - 4);
                if (kind == '_') {
                    kittyCommands.push_back(body);
                    kittyPlaces.emplace_back(cursorColumn, cursorRow);
                } else if (kind == 'P' && body.rfind("tmux;", 0) == 0) {
                    // tmux's passthrough: what it wraps, every ESC doubled
                    std::string inner;
                    for (size_t i = 5; i < body.size(); ++i) {
                        inner += body[i];
                        if (body[i] == 0x1b && i + 1 < body.size() && body[i + 1] == 0x1b)
                            ++i;
                    }
                    passedThrough.push_back(inner);
                } else if (kind == 'P' && body.find('q') != std::string::npos) {
                    sixels.push_back(body);
                    sixelPlaces.emplace_back(cursorColumn, cursorRow);
                } else if (kind == 'P')
                    unknown.push_back("DCS " + body.substr(0, 16));
                at = end;
            } else if (kind == '(' || kind == ')' || kind == '*' || kind == '+' || kind == '#' ||
                       kind == '%') {
                // character sets and the like: one byte more, nothing shown
                if (at + 2 >= data.size()) {
                    partial = data.substr(at);
                    return;
                }
                at += 3;
            } else {
                unknown.push_back(std::string("ESC ") + kind);
                at += 2;
            }
            continue;
        }
        if (c < 0x20) {
            if (c == '\r')
                cursorColumn = 0;
            else if (c == '\n')
                cursorRow = std::min(cursorRow + 1, rows - 1);
            else
                unknown.push_back("control " + std::to_string(c));
            ++at;
            continue;
        }
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        if (at + length > data.size()) {
            partial = data.substr(at);
            return;
        }
        char32_t glyph = length == 1 ? c : c & (0x7F >> length);
        for (size_t i = 1; i < length; ++i)
            glyph = glyph << 6 | (static_cast<uint8_t>(data[at + i]) & 0x3F);
        put(glyph);
        at += length;
    }
}
