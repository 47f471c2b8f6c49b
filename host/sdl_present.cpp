// Presenting the emulated screen: renderDisplay's EGA colours become ARGB in a
// streaming texture, which is magnified by whole numbers without smoothing and
// then smoothed onto the 4:3 area of the window.
#include "host/sdl_present.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/screen_view.h"
#include "host/sdl_window.h"
#include "host/timer_ticks.h"
#include "platform/emulated_pc.h"
#include "platform/render.h"

DisplayFrame sdlFrame;

namespace {

constexpr int DisplayWidth = 640;
constexpr int DisplayHeight = 480;

// ARGB of each 6-bit EGA colour.
std::array<uint32_t, 64> argbOfEga = {};

void fillScreenTexture() {
    void* pixels = nullptr;
    int pitch = 0;
    if (sdl.lockTexture(sdlHost.screen, nullptr, &pixels, &pitch) != 0)
        return;
    const int width = sdlFrame.width;
    for (int y = 0; y < sdlFrame.height; ++y) {
        const uint8_t* from = sdlFrame.pixels.data() + y * width;
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < width; ++x)
            to[x] = argbOfEga[from[x] & VgaAttribute::ColourBits];
    }
    // Smoothing samples half a texel past the last line: let it find the same
    // line there, not what a taller mode left in the texture.
    if (sdlFrame.height < DisplayHeight) {
        auto* rows = static_cast<uint8_t*>(pixels);
        std::memcpy(rows + sdlFrame.height * pitch, rows + (sdlFrame.height - 1) * pitch,
                    static_cast<size_t>(width) * 4);
    }
    sdl.unlockTexture(sdlHost.screen);
}

// The target of the whole-number magnification, as large as the output (and
// never smaller than the screen) so that every mode fits in it.
bool prepareMagnified(int outputWidth, int outputHeight) {
    if (sdlHost.magnified != nullptr)
        return true;
    if (sdl.renderTargetSupported(sdlHost.renderer) == SDL_FALSE)
        return false;
    const int width = std::max(outputWidth, DisplayWidth + 1);
    const int height = std::max(outputHeight, DisplayHeight + 1);
    sdlHost.magnified = sdl.createTexture(sdlHost.renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, width, height);
    if (sdlHost.magnified == nullptr)
        return false;
    sdl.setTextureScaleMode(sdlHost.magnified, SDL_ScaleModeLinear);
    return true;
}

void drawScreen() {
    int outputWidth = 0;
    int outputHeight = 0;
    sdl.getRendererOutputSize(sdlHost.renderer, &outputWidth, &outputHeight);
    const ScreenView view = screenView(outputWidth, outputHeight, sdlFrame.width, sdlFrame.height);
    const SDL_Rect source{0, 0, sdlFrame.width, sdlFrame.height};
    const SDL_Rect area{view.left, view.top, view.width, view.height};

    sdl.setRenderDrawColor(sdlHost.renderer, 0, 0, 0, 255);
    const bool whole = view.scaleX > 1 || view.scaleY > 1;
    if (whole && prepareMagnified(outputWidth, outputHeight)) {
        sdl.setTextureScaleMode(sdlHost.screen, SDL_ScaleModeNearest);
        const SDL_Rect sharp{0, 0, sdlFrame.width * view.scaleX, sdlFrame.height * view.scaleY};
        sdl.setRenderTarget(sdlHost.renderer, sdlHost.magnified);
        sdl.renderCopy(sdlHost.renderer, sdlHost.screen, &source, &sharp);
        // the same for the magnified copy, which fills only part of its texture
        const SDL_Rect lastLine{0, sdlFrame.height - 1, sdlFrame.width, 1};
        const SDL_Rect belowSharp{0, sharp.h, sharp.w, 1};
        const SDL_Rect lastColumn{sdlFrame.width - 1, 0, 1, sdlFrame.height};
        const SDL_Rect rightOfSharp{sharp.w, 0, 1, sharp.h};
        sdl.renderCopy(sdlHost.renderer, sdlHost.screen, &lastLine, &belowSharp);
        sdl.renderCopy(sdlHost.renderer, sdlHost.screen, &lastColumn, &rightOfSharp);
        sdl.setRenderTarget(sdlHost.renderer, nullptr);
        sdl.renderClear(sdlHost.renderer);
        sdl.renderCopy(sdlHost.renderer, sdlHost.magnified, &sharp, &area);
    } else {
        // Not even twice the size (or no target textures): one smoothed
        // stretch, an exact copy where the area is the screen's own size.
        sdl.setTextureScaleMode(sdlHost.screen, SDL_ScaleModeLinear);
        sdl.renderClear(sdlHost.renderer);
        sdl.renderCopy(sdlHost.renderer, sdlHost.screen, &source, &area);
    }
    sdl.renderPresent(sdlHost.renderer);
}

} // namespace

void prepareColours() {
    for (uint8_t ega = 0; ega < 64; ++ega)
        argbOfEga[ega] = 0xFF000000u | egaToRgb(ega);
}

bool cursorPhaseOn(uint64_t nowNs) {
    return (nowNs - sdlHost.startNs) / CursorPhaseNs % 2 == 0;
}

void presentFrame(uint64_t nowNs) {
    const bool cursor = cursorPhaseOn(nowNs);
    sdlHost.presentedWork = emulatedPc.activity.work;
    sdlHost.presentedCursor = cursor;
    sdlHost.presentedCursorColumn = emulatedPc.text.cursorColumn;
    sdlHost.presentedCursorRow = emulatedPc.text.cursorRow;
    sdlHost.redrawNeeded = false;

    renderDisplay(sdlFrame, cursor);
    fillScreenTexture();
    drawScreen();
    ++sdlHost.framesPresented;

    // However slow the window is (a software renderer, a remote display), the
    // program keeps nearly all of its time: the next frame waits for a
    // multiple of what this one cost.
    const uint64_t doneNs = monotonicNs();
    // The lesser of the last two costs: the first frame's set-up, or a
    // moment when the machine was busy, does not hold the picture back.
    const uint64_t costNs = doneNs - nowNs;
    const uint64_t steadyNs = std::min(costNs, sdlHost.lastFrameCostNs);
    sdlHost.lastFrameCostNs = costNs;
    sdlHost.nextFrameNs = doneNs + std::max(MinFrameIntervalNs, FrameBudgetShare * steadyNs);
}

void forgetWindowSize() {
    if (sdlHost.magnified != nullptr)
        sdl.destroyTexture(sdlHost.magnified);
    sdlHost.magnified = nullptr;
    sdlHost.redrawNeeded = true;
}
