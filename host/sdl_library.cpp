// SDL2 opened at run time: the stable name of the library's ABI (the one
// Debian's libsdl2-2.0-0 installs), every function looked up once.
#include "host/sdl_library.h"

#include <dlfcn.h>

SdlLibrary sdl;

namespace {

constexpr const char* LibraryName = "libSDL2-2.0.so.0";

template <typename Function>
bool find(void* handle, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function == nullptr && missing.empty())
        missing = name;
    return function != nullptr;
}

} // namespace

bool loadSdlLibrary(std::string& error) {
    if (sdl.handle != nullptr)
        return true;
    void* handle = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : LibraryName;
        return false;
    }
    SdlLibrary found;
    std::string missing;
    find(handle, "SDL_Init", found.init, missing);
    find(handle, "SDL_Quit", found.quit, missing);
    find(handle, "SDL_GetError", found.getError, missing);
    find(handle, "SDL_SetHint", found.setHint, missing);
    find(handle, "SDL_GetNumVideoDisplays", found.getNumVideoDisplays, missing);
    find(handle, "SDL_GetDisplayBounds", found.getDisplayBounds, missing);
    find(handle, "SDL_GetDisplayUsableBounds", found.getDisplayUsableBounds, missing);
    find(handle, "SDL_CreateWindow", found.createWindow, missing);
    find(handle, "SDL_DestroyWindow", found.destroyWindow, missing);
    find(handle, "SDL_ShowWindow", found.showWindow, missing);
    find(handle, "SDL_SetWindowTitle", found.setWindowTitle, missing);
    find(handle, "SDL_GetWindowFlags", found.getWindowFlags, missing);
    find(handle, "SDL_GetWindowDisplayIndex", found.getWindowDisplayIndex, missing);
    find(handle, "SDL_SetWindowFullscreen", found.setWindowFullscreen, missing);
    find(handle, "SDL_SetWindowBordered", found.setWindowBordered, missing);
    find(handle, "SDL_SetWindowPosition", found.setWindowPosition, missing);
    find(handle, "SDL_GetWindowPosition", found.getWindowPosition, missing);
    find(handle, "SDL_SetWindowSize", found.setWindowSize, missing);
    find(handle, "SDL_GetWindowSize", found.getWindowSize, missing);
    find(handle, "SDL_RaiseWindow", found.raiseWindow, missing);
    find(handle, "SDL_GetWindowWMInfo", found.getWindowWMInfo, missing);
    find(handle, "SDL_GetWindowDisplayMode", found.getWindowDisplayMode, missing);
    find(handle, "SDL_GetNumRenderDrivers", found.getNumRenderDrivers, missing);
    find(handle, "SDL_GetRenderDriverInfo", found.getRenderDriverInfo, missing);
    find(handle, "SDL_GetRendererInfo", found.getRendererInfo, missing);
    find(handle, "SDL_CreateRenderer", found.createRenderer, missing);
    find(handle, "SDL_DestroyRenderer", found.destroyRenderer, missing);
    find(handle, "SDL_GetRendererOutputSize", found.getRendererOutputSize, missing);
    find(handle, "SDL_SetRenderDrawColor", found.setRenderDrawColor, missing);
    find(handle, "SDL_RenderFillRects", found.renderFillRects, missing);
    find(handle, "SDL_RenderCopy", found.renderCopy, missing);
    find(handle, "SDL_RenderPresent", found.renderPresent, missing);
    find(handle, "SDL_CreateTexture", found.createTexture, missing);
    find(handle, "SDL_DestroyTexture", found.destroyTexture, missing);
    find(handle, "SDL_SetTextureScaleMode", found.setTextureScaleMode, missing);
    find(handle, "SDL_LockTexture", found.lockTexture, missing);
    find(handle, "SDL_UnlockTexture", found.unlockTexture, missing);
    find(handle, "SDL_PollEvent", found.pollEvent, missing);
    find(handle, "SDL_PeepEvents", found.peepEvents, missing);
    find(handle, "SDL_PumpEvents", found.pumpEvents, missing);
    find(handle, "SDL_WaitEventTimeout", found.waitEventTimeout, missing);
    find(handle, "SDL_StartTextInput", found.startTextInput, missing);
    find(handle, "SDL_GetModState", found.getModState, missing);
    if (!missing.empty()) {
        // SDL_SetTextureScaleMode, the newest of them, came with SDL 2.0.12
        error = std::string(LibraryName) + " has no " + missing + " (SDL 2.0.12 or later needed)";
        dlclose(handle);
        return false;
    }
    found.handle = handle;
    sdl = found;
    return true;
}
