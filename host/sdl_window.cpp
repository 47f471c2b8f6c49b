// The window host's process-wide record.
#include "host/sdl_window.h"

SdlHost sdlHost;
