// The reference painter of the list screen.
#include "list_reference.h"

#include <algorithm>
#include <cstdio>

namespace {

const std::string Title = "                  Vistrel  V2.0             F1 -- HELP    ESC -- EXIT";

uint8_t colourOf(int state) {
    return std::array<uint8_t, 4>{0x07, 0x04, 0x0E, 0x02}[static_cast<size_t>(state)];
}

std::string entryText(const ListedFile& file, int width) {
    size_t dot = file.name.find('.');
    std::string base = file.name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : file.name.substr(dot);
    char buffer[128];
    std::string text;
    std::snprintf(buffer, sizeof buffer, "%8s", base.c_str());
    text = buffer;
    if (width >= 40) {
        std::snprintf(buffer, sizeof buffer, "%-4s", extension.c_str());
        text += buffer;
    }
    text += " ";
    if (width >= 16) {
        int kilobytes = file.size / 1024;
        if (kilobytes <= 999)
            std::snprintf(buffer, sizeof buffer, "%3dk ", kilobytes);
        else
            std::snprintf(buffer, sizeof buffer, "%3dm ", (kilobytes + 512) / 1024);
        text += buffer;
    }
    if (width >= 26) {
        std::snprintf(buffer, sizeof buffer, "%2d/%02d/%02d ", file.month, file.day,
                      file.year % 100);
        text += buffer;
    }
    if (width >= 40) {
        std::snprintf(buffer, sizeof buffer, " %02d:%02d", file.hours, file.minutes);
        text += buffer;
    }
    text.resize(static_cast<size_t>(width), ' ');
    return text;
}

void put(ScreenCells& screen, int column, int row, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
        screen.text[static_cast<size_t>(row)][static_cast<size_t>(column) + i] = text[i];
        screen.attr[static_cast<size_t>(row)][static_cast<size_t>(column) + i] = attribute;
    }
}

} // namespace

ScreenCells paintList(const ExpectedList& list) {
    ScreenCells screen;
    for (int row = 0; row < 25; ++row) {
        screen.text[static_cast<size_t>(row)] = std::string(80, ' ');
        screen.attr[static_cast<size_t>(row)].fill(0x07);
    }
    char header[16];
    std::snprintf(header, sizeof header, "%3d Files.", static_cast<int>(list.files.size()));
    put(screen, 0, 0, header + Title, 0x0F);
    int slot = 80 / list.layout;
    int width = std::min(slot, 40);
    for (int index = list.first; index < static_cast<int>(list.files.size()); ++index) {
        int column = (index - list.first) / 22;
        if (column >= list.layout)
            break;
        int row = (index - list.first) % 22 + 1;
        const ListedFile& file = list.files[static_cast<size_t>(index)];
        put(screen, column * width, row, entryText(file, width), colourOf(file.state));
        if (file.wideRow)
            for (int i = width; i < slot; ++i)
                screen.attr[static_cast<size_t>(row)][static_cast<size_t>(column * slot + i)] =
                    colourOf(file.state);
    }
    int cursorColumn = (list.cursor - list.first) / 22;
    int cursorRow = (list.cursor - list.first) % 22 + 1;
    uint8_t cursorColour = colourOf(list.files[static_cast<size_t>(list.cursor)].state);
    for (int i = 0; i < slot; ++i)
        screen.attr[static_cast<size_t>(cursorRow)][static_cast<size_t>(cursorColumn * slot + i)] =
            static_cast<uint8_t>(cursorColour | 0x10);
    put(screen, 0, 24, entryText(list.files[static_cast<size_t>(list.cursor)], 40), cursorColour);
    if (!list.infoLine.empty())
        put(screen, 40, 24, list.infoLine, 0x07);
    return screen;
}

ScreenCells fromCapture(const TextCapture& capture) {
    ScreenCells screen;
    for (int row = 0; row < 25; ++row) {
        screen.text[static_cast<size_t>(row)] = capture.rowBytes(row);
        for (int column = 0; column < 80; ++column)
            screen.attr[static_cast<size_t>(row)][static_cast<size_t>(column)] =
                static_cast<uint8_t>(capture.attributeAt(column, row));
    }
    return screen;
}

std::string screenDifferences(const ScreenCells& expected, const ScreenCells& actual) {
    std::string report;
    int rowsReported = 0;
    for (int row = 0; row < 25 && rowsReported < 3; ++row) {
        for (int column = 0; column < 80; ++column) {
            size_t r = static_cast<size_t>(row), c = static_cast<size_t>(column);
            char want = expected.text[r].size() > c ? expected.text[r][c] : '?';
            char got = actual.text[r].size() > c ? actual.text[r][c] : '?';
            if (want != got || expected.attr[r][c] != actual.attr[r][c]) {
                char line[160];
                std::snprintf(line, sizeof line,
                              "row %d column %d: expected '%c' %02X, got '%c' %02X\n", row, column,
                              want, expected.attr[r][c], got, actual.attr[r][c]);
                report += line;
                report += "  expected row: " + expected.text[r] +
                          "\n  captured row: " + actual.text[r] + "\n";
                ++rowsReported;
                break;
            }
        }
    }
    return report;
}
