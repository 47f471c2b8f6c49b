// The GIF variable-length-code LZW decompressor.
#pragma once

#include <cstdint>

// Expands one image's data from the reader into the current RunWriter.
bool expandImageData();
