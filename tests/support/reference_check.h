// Every code loop the machine has against the reference decoder, on the
// program's own expansion: the same pixels, the same verdict, the polls at
// the same pixels, with pixels handed on before each poll (the screen's way)
// and in full stacks (the buffer's), and the input left where an expansion
// that stores every pixel leaves it. For the tests and the LZW fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Expands the image data (nothing after them in the input) with every loop
// and both ways of handing pixels on, storing at most storablePixels, and
// compares each with the reference. Empty when all agree, else what differed
// first. The input buffer must be reserved; leaves the ColourIndexMap the
// identity.
std::string loopsDifferFromReference(const std::vector<uint8_t>& imageData, uint32_t imagePixels,
                                     uint32_t storablePixels = UINT32_MAX);
