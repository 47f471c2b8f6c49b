// Presenting the emulated screen: renderDisplay's EGA colours, drawn as the
// window's 4:3 view (window_view.h: magnified by whole numbers, smoothed the
// rest of the way) into a streaming texture of the area's own size, which
// the renderer copies exactly. Only the lines smoothed from screen rows that
// differ from the last frame are drawn again, and a frame whose picture has
// not changed is not presented at all: on a software-rendered display (a VM,
// a remote desktop) every upload and every present is paid for by the
// processor.
#include "host/sdl_present.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/screen_view.h"
#include "host/sdl_window.h"
#include "host/sdl_x11.h"
#include "host/timer_ticks.h"
#include "host/window_view.h"
#include "platform/emulated_pc.h"
#include "platform/render.h"
#include "platform/text_screen.h"

DisplayFrame sdlFrame;

namespace {

constexpr int DisplayWidth = 640;
constexpr int DisplayHeight = 480;

// XRGB of each 6-bit EGA colour (the texture's RGB888).
std::array<uint32_t, 64> argbOfEga = {};

// The sampling of the screen onto the window's area, and two screen lines
// smoothed across its width (the last two asked for: neighbouring output
// lines mostly share them).
ViewSampling sampling;
std::vector<uint32_t> lineBuffers[2];
int bufferedLine[2] = {-1, -1};

bool sameRow(const DisplayFrame& a, const DisplayFrame& b, int row) {
    const size_t at = static_cast<size_t>(row) * DisplayWidth;
    return std::memcmp(a.pixels.data() + at, b.pixels.data() + at, DisplayWidth) == 0;
}

const uint32_t* smoothedLine(int line) {
    for (int i = 0; i < 2; ++i)
        if (bufferedLine[i] == line)
            return lineBuffers[i].data();
    // replace the one not used by the previous output line's other half
    const int slot = bufferedLine[0] < bufferedLine[1] ? 0 : 1;
    viewColumns(sampling, sdlFrame, argbOfEga, line, lineBuffers[slot].data());
    bufferedLine[slot] = line;
    return lineBuffers[slot].data();
}

// Screen rows first to last (inclusive) have changed: the output lines
// smoothed from any of them are drawn again.
void fillTextureRows(int first, int last) {
    int top = 0;
    while (top < sampling.height && sampling.rows[static_cast<size_t>(top)].second < first)
        ++top;
    int bottom = top;
    while (bottom < sampling.height && sampling.rows[static_cast<size_t>(bottom)].first <= last)
        ++bottom;
    for (int y = first; y <= last; ++y) {
        const size_t at = static_cast<size_t>(y) * DisplayWidth;
        std::memcpy(sdlHost.shownFrame.pixels.data() + at, sdlFrame.pixels.data() + at,
                    DisplayWidth);
    }
    if (bottom == top)
        return;
    const SDL_Rect lines{0, top, sampling.width, bottom - top};
    void* pixels = nullptr;
    int pitch = 0;
    if (sdl.lockTexture(sdlHost.screen, &lines, &pixels, &pitch) != 0)
        return;
    bufferedLine[0] = bufferedLine[1] = -1;
    auto* out = static_cast<uint8_t*>(pixels);
    for (int y = top; y < bottom; ++y, out += pitch) {
        const ViewSample& row = sampling.rows[static_cast<size_t>(y)];
        const uint32_t* a = smoothedLine(row.first);
        const uint32_t* b = row.weight == 0 ? a : smoothedLine(row.second);
        blendLines(a, b, row.weight, sampling.width, reinterpret_cast<uint32_t*>(out));
    }
    sdl.unlockTexture(sdlHost.screen);
}

// The texture at the area's own size for this frame's lines: made anew (and
// filled whole) when either changed.
bool prepareTexture(const ScreenView& view) {
    if (sdlHost.screen != nullptr && sdlHost.textureWidth == view.width &&
        sdlHost.textureHeight == view.height && sdlHost.shownFrame.height == sdlFrame.height)
        return true;
    if (sdlHost.screen != nullptr)
        sdl.destroyTexture(sdlHost.screen);
    sdlHost.textureFilled = false;
    sdlHost.textureWidth = 0;
    sdlHost.textureHeight = 0;
    sdlHost.screen = sdl.createTexture(sdlHost.renderer, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, view.width, view.height);
    if (sdlHost.screen == nullptr)
        return false;
    sdl.setTextureScaleMode(sdlHost.screen, SDL_ScaleModeNearest);
    sdlHost.textureWidth = view.width;
    sdlHost.textureHeight = view.height;
    sdlHost.shownFrame.height = sdlFrame.height;
    sampling = viewSampling(view.width, view.height, sdlFrame.width, sdlFrame.height);
    for (auto& buffer : lineBuffers)
        buffer.assign(static_cast<size_t>(view.width), 0);
    return true;
}

// Fills the rows that changed since the texture was last filled; false when
// none did.
bool updateTexture() {
    if (!sdlHost.textureFilled) {
        fillTextureRows(0, sdlFrame.height - 1);
        sdlHost.textureFilled = true;
        return true;
    }
    int first = 0;
    while (first < sdlFrame.height && sameRow(sdlFrame, sdlHost.shownFrame, first))
        ++first;
    if (first == sdlFrame.height)
        return false;
    int last = sdlFrame.height - 1;
    while (last > first && sameRow(sdlFrame, sdlHost.shownFrame, last))
        --last;
    fillTextureRows(first, last);
    return true;
}

// Black bars around the area, and the area itself as one exact copy: every
// output pixel is written once (a clear first would write the area twice,
// which a software renderer pays for).
void drawArea(SDL_Renderer* renderer, SDL_Texture* texture, int outputWidth, int outputHeight,
              const ScreenView& view) {
    const SDL_Rect area{view.left, view.top, view.width, view.height};
    const int right = view.left + view.width;
    const int bottom = view.top + view.height;
    const SDL_Rect bars[4] = {{0, 0, outputWidth, view.top},
                              {0, bottom, outputWidth, outputHeight - bottom},
                              {0, view.top, view.left, view.height},
                              {right, view.top, outputWidth - right, view.height}};
    sdl.setRenderDrawColor(renderer, 0, 0, 0, 255);
    sdl.renderFillRects(renderer, bars, 4);
    sdl.renderCopy(renderer, texture, nullptr, &area);
    sdl.renderPresent(renderer);
}

// What a frame costs on this renderer at the window's size, as the list
// makes them: two text rows of lines uploaded, the exact copy onto the 4:3
// area, the present. The least of a few after the first.
uint64_t frameCost(SDL_Renderer* renderer) {
    constexpr int ChangedLines = 32;
    int outputWidth = 0;
    int outputHeight = 0;
    sdl.getRendererOutputSize(renderer, &outputWidth, &outputHeight);
    const ScreenView view = screenView(outputWidth, outputHeight, DisplayWidth, DisplayHeight);
    SDL_Texture* texture = sdl.createTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                             SDL_TEXTUREACCESS_STREAMING, view.width, view.height);
    if (texture == nullptr)
        return NeverNs;
    uint64_t least = NeverNs;
    for (int round = 0; round < 5; ++round) {
        const uint64_t startNs = monotonicNs();
        const int lines =
            round == 0 ? view.height : std::min(view.height, ChangedLines * view.height / 400);
        const SDL_Rect rows{0, 0, view.width, lines};
        void* pixels = nullptr;
        int pitch = 0;
        if (sdl.lockTexture(texture, &rows, &pixels, &pitch) == 0) {
            for (int y = 0; y < rows.h; ++y)
                std::memset(static_cast<uint8_t*>(pixels) + y * pitch, round & 1,
                            static_cast<size_t>(view.width) * 4);
            sdl.unlockTexture(texture);
        }
        drawArea(renderer, texture, outputWidth, outputHeight, view);
        if (round > 0)
            least = std::min(least, monotonicNs() - startNs);
    }
    sdl.destroyTexture(texture);
    return least;
}

int softwareDriverIndex() {
    const int count = sdl.getNumRenderDrivers();
    for (int index = 0; index < count; ++index) {
        SDL_RendererInfo info{};
        if (sdl.getRenderDriverInfo(index, &info) == 0 && info.name != nullptr &&
            std::strcmp(info.name, "software") == 0)
            return index;
    }
    return -1;
}

std::string rendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (sdl.getRendererInfo(renderer, &info) == 0 && info.name != nullptr)
        return info.name;
    return "unknown";
}

} // namespace

void prepareColours() {
    for (uint8_t ega = 0; ega < 64; ++ega)
        argbOfEga[ega] = 0xFF000000u | egaToRgb(ega);
}

bool cursorPhaseOn(uint64_t nowNs) {
    return (nowNs - sdlHost.startNs) / CursorPhaseNs % 2 == 0;
}

bool cursorShown() {
    return !emulatedPc.display.graphics && emulatedPc.text.cursorRow < TextRows &&
           emulatedPc.text.cursorColumn < TextColumns;
}

bool createRenderer() {
    // No vsync: a present must never hold the decoder up for a frame's time;
    // the host keeps to the display's rate itself.
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    // SDL's software renderer draws into the window's surface, which SDL
    // would otherwise back with an OpenGL texture of its own on X11: a second
    // renderer behind the first, waking the GL driver's threads for every
    // frame. Its own hint still chooses.
    if (std::getenv("SDL_FRAMEBUFFER_ACCELERATION") == nullptr)
        sdl.setHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const int software = softwareDriverIndex();
    SDL_Renderer* first = sdl.createRenderer(sdlHost.window, -1, 0);
    if (first == nullptr && software >= 0)
        first = sdl.createRenderer(sdlHost.window, software, 0);
    if (first == nullptr)
        return false;
    sdlHost.renderer = first;
    sdlHost.rendererName = rendererName(first);
    if ((chosen != nullptr && *chosen != '\0') || software < 0 ||
        sdlHost.rendererName == "software")
        return true;
    // Without a GPU driver (Mesa's llvmpipe in a VM, a remote desktop) SDL's
    // own software renderer is often the cheaper: the one whose frame costs
    // less is kept. SDL_RENDER_DRIVER chooses instead.
    const uint64_t firstCost = frameCost(first);
    sdl.destroyRenderer(first);
    SDL_Renderer* other = sdl.createRenderer(sdlHost.window, software, 0);
    const uint64_t otherCost = other != nullptr ? frameCost(other) : NeverNs;
    if (otherCost < firstCost) {
        sdlHost.renderer = other;
        sdlHost.rendererName = "software";
        return true;
    }
    if (other != nullptr)
        sdl.destroyRenderer(other);
    sdlHost.renderer = sdl.createRenderer(sdlHost.window, -1, 0);
    if (sdlHost.renderer == nullptr)
        return false;
    sdlHost.rendererName = rendererName(sdlHost.renderer);
    return true;
}

bool presentFrame(uint64_t nowNs) {
    const bool cursor = cursorPhaseOn(nowNs);
    sdlHost.presentedWork = emulatedPc.activity.work;
    sdlHost.presentedCursor = cursor;

    int outputWidth = 0;
    int outputHeight = 0;
    sdl.getRendererOutputSize(sdlHost.renderer, &outputWidth, &outputHeight);
    const bool resized =
        outputWidth != sdlHost.presentedWidth || outputHeight != sdlHost.presentedHeight;
    // After a change of size SDL may already draw for a size the window has
    // not got yet (or still for the old one): such a frame would show cropped
    // or shifted, so none is drawn until the two agree.
    if (nowNs < sdlHost.resizeSettleUntilNs && !windowHasSdlSize())
        return false;

    renderDisplay(sdlFrame, cursor);
    const ScreenView view = screenView(outputWidth, outputHeight, sdlFrame.width, sdlFrame.height);
    if (view.width <= 0 || view.height <= 0 || !prepareTexture(view))
        return false;
    const bool changed = updateTexture();
    if (!changed && !sdlHost.redrawNeeded && !resized)
        return false;
    sdlHost.redrawNeeded = false;
    sdlHost.presentedWidth = outputWidth;
    sdlHost.presentedHeight = outputHeight;
    drawArea(sdlHost.renderer, sdlHost.screen, outputWidth, outputHeight, view);
    ++sdlHost.framesPresented;
    return true;
}

void forgetWindowSize() {
    sdlHost.redrawNeeded = true;
    sdlHost.resizeSettleUntilNs = monotonicNs() + ResizeSettleNs;
}

void forgetTexture() {
    sdlHost.textureFilled = false;
    sdlHost.redrawNeeded = true;
}
