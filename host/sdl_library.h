// SDL2 as the window host reaches it: the library is opened at run time, when
// the window host starts, so that a headless run, a test or a snapshot never
// loads it nor the fifty libraries it pulls in. The header still gives the
// types and constants; every call goes through this record.
#pragma once

#include <SDL2/SDL.h>

#include <string>

// SDL_syswm.h would bring Xlib's macros into every file of the host.
struct SDL_SysWMinfo;

struct SdlLibrary {
    // dlopen's handle, null until loadSdlLibrary succeeds
    void* handle = nullptr;
    decltype(&SDL_Init) init = nullptr;
    decltype(&SDL_Quit) quit = nullptr;
    decltype(&SDL_GetError) getError = nullptr;
    decltype(&SDL_SetHint) setHint = nullptr;
    decltype(&SDL_GetNumVideoDisplays) getNumVideoDisplays = nullptr;
    decltype(&SDL_GetDisplayBounds) getDisplayBounds = nullptr;
    decltype(&SDL_GetDisplayUsableBounds) getDisplayUsableBounds = nullptr;
    decltype(&SDL_CreateWindow) createWindow = nullptr;
    decltype(&SDL_DestroyWindow) destroyWindow = nullptr;
    decltype(&SDL_ShowWindow) showWindow = nullptr;
    decltype(&SDL_SetWindowTitle) setWindowTitle = nullptr;
    decltype(&SDL_GetWindowFlags) getWindowFlags = nullptr;
    decltype(&SDL_GetWindowDisplayIndex) getWindowDisplayIndex = nullptr;
    decltype(&SDL_SetWindowFullscreen) setWindowFullscreen = nullptr;
    decltype(&SDL_SetWindowBordered) setWindowBordered = nullptr;
    decltype(&SDL_SetWindowPosition) setWindowPosition = nullptr;
    decltype(&SDL_GetWindowPosition) getWindowPosition = nullptr;
    decltype(&SDL_SetWindowSize) setWindowSize = nullptr;
    decltype(&SDL_GetWindowSize) getWindowSize = nullptr;
    decltype(&SDL_RaiseWindow) raiseWindow = nullptr;
    SDL_bool(SDLCALL* getWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*) = nullptr;
    decltype(&SDL_GetWindowDisplayMode) getWindowDisplayMode = nullptr;
    decltype(&SDL_GetNumRenderDrivers) getNumRenderDrivers = nullptr;
    decltype(&SDL_GetRenderDriverInfo) getRenderDriverInfo = nullptr;
    decltype(&SDL_GetRendererInfo) getRendererInfo = nullptr;
    decltype(&SDL_CreateRenderer) createRenderer = nullptr;
    decltype(&SDL_DestroyRenderer) destroyRenderer = nullptr;
    decltype(&SDL_GetRendererOutputSize) getRendererOutputSize = nullptr;
    decltype(&SDL_SetRenderDrawColor) setRenderDrawColor = nullptr;
    decltype(&SDL_RenderFillRects) renderFillRects = nullptr;
    decltype(&SDL_RenderCopy) renderCopy = nullptr;
    decltype(&SDL_RenderPresent) renderPresent = nullptr;
    decltype(&SDL_CreateTexture) createTexture = nullptr;
    decltype(&SDL_DestroyTexture) destroyTexture = nullptr;
    decltype(&SDL_SetTextureScaleMode) setTextureScaleMode = nullptr;
    decltype(&SDL_LockTexture) lockTexture = nullptr;
    decltype(&SDL_UnlockTexture) unlockTexture = nullptr;
    decltype(&SDL_PollEvent) pollEvent = nullptr;
    decltype(&SDL_PeepEvents) peepEvents = nullptr;
    decltype(&SDL_PumpEvents) pumpEvents = nullptr;
    decltype(&SDL_WaitEventTimeout) waitEventTimeout = nullptr;
    decltype(&SDL_StartTextInput) startTextInput = nullptr;
    decltype(&SDL_GetModState) getModState = nullptr;
};

extern SdlLibrary sdl;

// Opens the SDL2 library and finds every function above. False, with the
// reason in error, when the library or one of them is missing; then nothing
// of SDL is loaded.
bool loadSdlLibrary(std::string& error);
