// In-process screen and keyboard helpers of the selection-screen tests.
#include "screen_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/power_on.h"
#include "platform/system_services.h"
#include "selection/commands.h"
#include "selection/list_screen.h"
#include "selection/selecting.h"
#include "support/gif_fixtures.h"
#include "viewer/settings.h"

std::deque<uint16_t> scriptedKeys;

namespace {

void handOverKey() {
    if (scriptedKeys.empty()) {
        ADD_FAILURE() << "the program waits for a key the test did not script";
        pushKey(KeyEnter);
        return;
    }
    while (!scriptedKeys.empty() && pushKey(scriptedKeys.front()))
        scriptedKeys.pop_front();
}

} // namespace

std::string rowText(int row) {
    return cellsText(0, row, 80);
}

std::string cellsText(int column, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char>(
            emulatedPc.text.cells[static_cast<size_t>((row * 80 + column + i) * 2)]);
    return text;
}

uint8_t cellAttribute(int column, int row) {
    return emulatedPc.text.cells[static_cast<size_t>((row * 80 + column) * 2 + 1)];
}

std::vector<uint8_t> screenCells() {
    return {emulatedPc.text.cells.begin(), emulatedPc.text.cells.end()};
}

void startVisit(int count) {
    powerOnPc();
    hostHooks.waitForKey = handOverKey;
    scriptedKeys.clear();
    setVideoMode(TextMode);
    settings = ViewerSettings{};
    directoryPrefix[0] = '\0';
    for (int i = 0; i < count; ++i) {
        FileEntry& entry = catalogueEntries[i];
        entry = FileEntry{};
        std::snprintf(entry.baseName, sizeof entry.baseName, "F%03d", i);
        std::snprintf(entry.extension, sizeof entry.extension, ".GIF");
        std::snprintf(entry.name, sizeof entry.name, "F%03d.GIF", i);
        entry.size = i * 1024;
        entry.date = static_cast<uint16_t>((8 << 9) | (3 << 5) | (i % 28 + 1));
        entry.time = static_cast<uint16_t>((i % 24) << 11 | (i % 60) << 5);
    }
    catalogueCount = static_cast<int16_t>(count);
    listColumns = static_cast<int16_t>(std::min((count + 21) / 22, 8));
    layoutColumns = listColumns;
    firstVisible = 0;
    cursorRow = 1;
    cursorColumn = 0;
    cursorIndex = 0;
    selectionStarted = 0;
    selectionCounter = 0;
    showRequested = 0;
    selectionActive = 1;
    lastDecodeResult = nullptr;
    sortCatalogue(ByName);
}

void placeCursor(int layout, int first, int index) {
    layoutColumns = static_cast<int16_t>(layout);
    firstVisible = static_cast<int16_t>(first);
    cursorIndex = static_cast<int16_t>(index);
    cursorColumn = static_cast<int16_t>((index - first) / 22);
    cursorRow = static_cast<int16_t>((index - first) % 22 + 1);
    redrawListScreen();
}

void typeKeys(const std::string& text) {
    for (char c : text)
        scriptedKeys.push_back(characterKeyCode(static_cast<uint8_t>(c)));
}

int cursorColumnOnScreen() {
    return emulatedPc.text.cursorColumn;
}

int cursorRowOnScreen() {
    return emulatedPc.text.cursorRow;
}

std::vector<uint8_t> longDecodePicture() {
    GifDescription description;
    description.width = 640;
    description.height = 480;
    for (int i = 0; i < 256; ++i)
        description.globalTable.insert(
            description.globalTable.end(),
            {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    GifImageDescription image;
    image.width = 640;
    image.height = 480;
    for (uint32_t i = 0; i < 640 * 480; ++i)
        image.pixels.push_back(static_cast<uint8_t>((i * 2654435761U) >> 24));
    description.images.push_back(image);
    return encodeGif(description);
}

std::vector<uint8_t> gifHeader(const char* signature, uint16_t width, uint16_t height,
                               uint8_t packed, size_t tail) {
    std::vector<uint8_t> bytes(signature, signature + 6);
    for (uint16_t value : {width, height}) {
        bytes.push_back(static_cast<uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    bytes.push_back(packed);
    bytes.resize(bytes.size() + tail, 0);
    return bytes;
}
