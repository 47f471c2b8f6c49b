// What the tests need to read the terminal host's screens back: the text
// screen against a headless capture, and kitty and sixel pictures decoded
// from the bytes sent, to lay beside the headless PNG capture.
#pragma once

#include <string>
#include <vector>

#include "support/gif_fixtures.h"
#include "support/headless_run.h"
#include "support/terminal_model.h"

// Empty when the model's centred 80 x 25 cells show the capture's text in its
// colours (through the palette, 24-bit or the 16 ANSI colours alike) with the
// cursor where the capture has it; else the first difference.
std::string compareTextScreen(const TerminalModel& model, const TextCapture& capture);

// An RGB canvas the pictures are drawn on.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Draws one sixel image (the DCS body, "0;1;0q..." on) at pixel (left, top).
void drawSixel(Canvas& canvas, const std::string& body, int left, int top);
// The picture of the last kitty transmission among the commands (its chunks
// joined), decoded; empty when there is none.
PictureCapture lastKittyPicture(const std::vector<std::string>& commands);
// The value of key in the first chunk of the last kitty transmission ("X").
int lastKittyKey(const std::vector<std::string>& commands, const std::string& key);

// What the host must send for a capture in an area of width x height pixels:
// each pixel the capture's pixel it samples, nearest first.
Canvas scaledCapture(const PictureCapture& capture, int width, int height);
