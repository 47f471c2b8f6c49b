// The pixel-run writers into the planar image buffer.
#pragma once

#include "raster/image_output.h"

// The buffer writer for the image just prepared: 2 x 2 dithered blocks or one
// pixel a bit, bits set into a cleared buffer or replacing what a later image covers.
RunWriter chooseBufferWriter(bool blockMode, bool laterImage);
