// A small terminal of the tests' own: it takes the bytes the terminal host
// writes (cursor moves, colours, clears, modes, UTF-8 text, kitty and sixel
// pictures) and keeps the cells a real terminal would show, so that the tests
// can compare them with the headless host's capture of the same screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ModelCell {
    char32_t glyph = U' ';
    // 0xRRGGBB, or DefaultColour
    uint32_t foreground = DefaultColour;
    uint32_t background = DefaultColour;
    bool blink = false;
    static constexpr uint32_t DefaultColour = 0xFF000000;
};

struct TerminalModel {
    int columns = 80;
    int rows = 25;
    std::vector<ModelCell> cells;
    std::vector<ModelCell> mainCells;
    int cursorColumn = 0;
    int cursorRow = 0;
    bool cursorVisible = true;
    bool alternateScreen = false;
    bool autowrap = true;
    // the kitty keyboard protocol's modes pushed and not popped
    int keyboardModes = 0;
    ModelCell pen;
    // kitty graphics commands and sixel images seen, in order
    std::vector<std::string> kittyCommands;
    std::vector<std::string> sixels;
    // the cursor (column, row) where each sixel began, and where each kitty
    // command came
    std::vector<std::pair<int, int>> sixelPlaces;
    std::vector<std::pair<int, int>> kittyPlaces;
    // what came wrapped for tmux's passthrough, unwrapped
    std::vector<std::string> passedThrough;
    // sequences the model does not know, for the test to look at
    std::vector<std::string> unknown;

    TerminalModel(int columnCount, int rowCount);
    void feed(const std::string& bytes);
    const ModelCell& at(int column, int row) const;
    // one row's characters as UTF-8
    std::string rowText(int row) const;

  private:
    std::string partial;
    char32_t lastGlyph = U' ';
    void csi(const std::string& body, char final);
    void put(char32_t glyph);
};

// The RGB a model cell shows for the 16 ANSI colours: the EGA colours in ANSI order.
uint32_t ansiColourRgb(int index);
