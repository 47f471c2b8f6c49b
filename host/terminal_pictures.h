// The emulated screen in a graphics mode as a terminal picture: kitty
// graphics (a PNG of sixteen palette entries), sixel (sixteen colour
// registers), or Unicode upper half blocks for any other terminal. Every form
// fills the 4:3 area of the 80 x 25 cells, as a monitor would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal_screen.h"
#include "platform/render.h"

// Where the 4:3 picture goes on the 80 x 25 cells (or the first `rows` of
// them), for a cell of cellWidth x cellHeight pixels: its pixel size, and its
// top left corner as a cell with a pixel offset inside it (cell-aligned for
// sixel, which starts at a cell).
struct PictureArea {
    int cellWidth = 8;
    int cellHeight = 16;
    int width = 0;
    int height = 0;
    int column = 0;
    int row = 0;
    int offsetX = 0;
    int offsetY = 0;
};
PictureArea pictureArea(int cellWidth, int cellHeight, bool cellAligned, int rows = 25);

// The frame resampled to width x height by whole steps where the size is a
// whole multiple of the frame's and by the nearest pixel elsewhere: out gets
// one 6-bit EGA colour per pixel.
void scaleFrame(const DisplayFrame& frame, int width, int height, std::vector<uint8_t>& out);

// A sixel image of rows firstRow to endRow - 1 of a width-pixel-wide picture
// of EGA colours (firstRow a multiple of 6 or the picture's top), each colour
// a register of its own, at most sixteen.
void appendSixel(const std::vector<uint8_t>& ega, int width, int firstRow, int endRow,
                 std::string& out);

// A 4-bit palette PNG of the picture (EGA colours, exact), level 1 deflate.
bool encodePalettePng(const std::vector<uint8_t>& ega, int width, int height, std::string& png);

// The kitty graphics commands that show the PNG as image `id`, placement 1,
// at the cursor with a pixel offset, the cursor left where it was. Each
// command is wrapped for tmux's passthrough when tmux is true; `lead` (the
// move to where the image goes) is sent in the same wrapper as each command,
// so that tmux cannot move the cursor of its own terminal in between.
void appendKittyImage(const std::string& png, int id, int offsetX, int offsetY, bool tmux,
                      const std::string& lead, std::string& out);
// Deletes image `id` and its data.
void appendKittyDelete(int id, bool tmux, std::string& out);

// The frame as upper half blocks: each cell two rows of picture pixels, the
// top one the character's colour and the bottom one its background, each the
// average of the frame pixels it covers; the 4:3 area for the cell shape.
void blockCells(const DisplayFrame& frame, int cellWidth, int cellHeight, CellGrid& grid);

// Wraps one escape sequence for tmux's passthrough: ESC P tmux; with every
// ESC doubled, then ESC \.
void appendTmuxPassthrough(const std::string& sequence, std::string& out);
