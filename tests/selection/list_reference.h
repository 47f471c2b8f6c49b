// The list screen as the whole program should leave it, painted in test code
// straight from the layout rules: the reference the headless captures are
// compared with, cell by cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/headless_run.h"

struct ListedFile {
    std::string name;
    int32_t size = 0;
    // year 1980-2107, month, day, hours, minutes
    int year = 1990, month = 1, day = 1, hours = 0, minutes = 0;
    // 0 unselected, 1 red, 2 yellow, 3 green
    int state = 0;
    // the whole 80-cell slot of a one-column list carries the entry's colour,
    // as the cursor bar leaves it when it moves away
    bool wideRow = false;
};

struct ExpectedList {
    // in the order the list shows them
    std::vector<ListedFile> files;
    int layout = 1;
    int first = 0;
    int cursor = 0;
    // row 24 columns 40-79, blank unless the F9 line stands there
    std::string infoLine;
};

struct ScreenCells {
    std::array<std::string, 25> text;
    std::array<std::array<uint8_t, 80>, 25> attr = {};
};

ScreenCells paintList(const ExpectedList& list);
ScreenCells fromCapture(const TextCapture& capture);
// Empty when they agree, else the first differing cells, row by row.
std::string screenDifferences(const ScreenCells& expected, const ScreenCells& actual);
