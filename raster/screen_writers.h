// The pixel-run writers straight into video memory through the Graphics
// Controller, one per switch set.
#pragma once

#include "raster/image_output.h"

// The writer for the image just prepared, specialised for its switches.
RunWriter chooseScreenWriter(bool skipColourZero, bool doubleLines, bool doublePixels);
