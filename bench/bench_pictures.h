// What the microbenchmarks share: the emulated machine started once, and a
// realistic test picture made by giflib.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <vector>

#include "platform/power_on.h"
#include "shell/entry.h"

// Powers the PC on and reserves the program's buffers, once per process.
inline void startMachine() {
    static bool started = false;
    if (!started) {
        powerOnPc();
        reserveBuffers(16);
        started = true;
    }
}

// A width x height picture of 256 colours with gradients and noise, as a GIF
// file made by giflib, so that a decode is a realistic mix of short and long
// strings. The bytes stay valid until the next call.
inline std::vector<uint8_t> noisyGif(int width, int height) {
    static std::vector<uint8_t> out;
    out.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* file, const GifByteType* bytes, int count) {
            auto* sink = static_cast<std::vector<uint8_t>*>(file->UserData);
            sink->insert(sink->end(), bytes, bytes + count);
            return count;
        },
        &error);
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                           static_cast<uint8_t>(i * 7)};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(width), 0);
    uint32_t noise = 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            line[static_cast<size_t>(x)] =
                static_cast<GifPixelType>((x / 9 + y / 7 + (noise >> 29)) & 0xFF);
        }
        EGifPutLine(gif, line.data(), width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}
