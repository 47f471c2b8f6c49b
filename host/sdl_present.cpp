// Presenting the emulated screen: renderDisplay's EGA colours become ARGB in a
// streaming texture, which is magnified by whole numbers without smoothing and
// then smoothed onto the 4:3 area of the window.
#include <algorithm>
#include <array>

#include "host/sdl_clock.h"
#include "host/sdl_host.h"
#include "host/sdl_view.h"

DisplayFrame sdlFrame;

namespace {

// ARGB of each 6-bit EGA colour.
std::array<uint32_t, 64> argbOfEga = {};

void fillScreenTexture() {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(sdlHost.screen, nullptr, &pixels, &pitch) != 0)
        return;
    const int width = sdlFrame.width;
    for (int y = 0; y < sdlFrame.height; ++y) {
        const uint8_t* from = sdlFrame.pixels.data() + y * width;
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < width; ++x)
            to[x] = argbOfEga[from[x] & 0x3F];
    }
    SDL_UnlockTexture(sdlHost.screen);
}

// The target of the whole-number magnification, as large as the output (and
// never smaller than the screen) so that every mode fits in it.
bool prepareMagnified(int outputWidth, int outputHeight) {
    if (sdlHost.magnified != nullptr)
        return true;
    if (SDL_RenderTargetSupported(sdlHost.renderer) == SDL_FALSE)
        return false;
    sdlHost.magnifiedWidth = std::max(outputWidth, 640);
    sdlHost.magnifiedHeight = std::max(outputHeight, 480);
    sdlHost.magnified =
        SDL_CreateTexture(sdlHost.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                          sdlHost.magnifiedWidth, sdlHost.magnifiedHeight);
    if (sdlHost.magnified == nullptr)
        return false;
    SDL_SetTextureScaleMode(sdlHost.magnified, SDL_ScaleModeLinear);
    return true;
}

void drawScreen() {
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(sdlHost.renderer, &outputWidth, &outputHeight);
    const ScreenView view = screenView(outputWidth, outputHeight, sdlFrame.width, sdlFrame.height);
    const SDL_Rect source{0, 0, sdlFrame.width, sdlFrame.height};
    const SDL_Rect area{view.left, view.top, view.width, view.height};

    SDL_SetRenderDrawColor(sdlHost.renderer, 0, 0, 0, 255);
    if (prepareMagnified(outputWidth, outputHeight)) {
        const SDL_Rect sharp{0, 0, sdlFrame.width * view.scaleX, sdlFrame.height * view.scaleY};
        SDL_SetRenderTarget(sdlHost.renderer, sdlHost.magnified);
        SDL_RenderCopy(sdlHost.renderer, sdlHost.screen, &source, &sharp);
        SDL_SetRenderTarget(sdlHost.renderer, nullptr);
        SDL_RenderClear(sdlHost.renderer);
        SDL_RenderCopy(sdlHost.renderer, sdlHost.magnified, &sharp, &area);
    } else {
        // Without target textures: one smoothed stretch, softer but the same area.
        SDL_SetTextureScaleMode(sdlHost.screen, SDL_ScaleModeLinear);
        SDL_RenderClear(sdlHost.renderer);
        SDL_RenderCopy(sdlHost.renderer, sdlHost.screen, &source, &area);
    }
    SDL_RenderPresent(sdlHost.renderer);
}

} // namespace

void prepareColours() {
    for (uint8_t ega = 0; ega < 64; ++ega)
        argbOfEga[ega] = 0xFF000000u | egaToRgb(ega);
}

bool cursorPhaseOn(uint64_t nowNs) { return (nowNs - sdlHost.startNs) / CursorPhaseNs % 2 == 0; }

void presentFrame(uint64_t nowNs) {
    const bool cursor = cursorPhaseOn(nowNs);
    sdlHost.presentedWork = pc.activity.work;
    sdlHost.presentedCursor = cursor;
    sdlHost.presentedCursorColumn = pc.text.cursorColumn;
    sdlHost.presentedCursorRow = pc.text.cursorRow;
    sdlHost.redrawNeeded = false;

    renderDisplay(sdlFrame, cursor);
    fillScreenTexture();
    drawScreen();

    // However slow the window is (a software renderer, a remote display), the
    // program keeps nearly all of its time: the next frame waits for a
    // multiple of what this one cost.
    const uint64_t doneNs = monotonicNs();
    const uint64_t costNs = doneNs - nowNs;
    sdlHost.nextFrameNs = doneNs + std::max(MinFrameIntervalNs, FrameBudgetShare * costNs);
}

void forgetWindowSize() {
    if (sdlHost.magnified != nullptr)
        SDL_DestroyTexture(sdlHost.magnified);
    sdlHost.magnified = nullptr;
    sdlHost.redrawNeeded = true;
}
