// A plain GIF LZW decoder for checking the fast one: the same decoding, its
// rules for corrupt data included, written to be read rather than to be fast
// (no blocks, no short cuts, no code buffer). And a plain walk of a GIF
// file's blocks that hands out each image's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ReferenceExpansion {
    // what expandImageData says of the same data
    bool ok = false;
    // the pixels the data give (the literals' own values: an identity colour
    // map), the first `keep` of them
    std::vector<uint8_t> pixels;
    // every pixel the data give, kept or not
    uint64_t decoded = 0;
    // the pixels given before each poll of the code stream
    std::vector<uint64_t> pixelsAtPolls;
};

// Expands image data: the minimum code size byte, the sub-blocks, and their
// terminator, or whatever of them the bytes hold. imagePixels is the image's
// width x height, which data without an end code must give to be whole.
ReferenceExpansion referenceExpand(const std::vector<uint8_t>& imageData,
                                   uint32_t imagePixels = UINT32_MAX, size_t keep = SIZE_MAX);

// An image's data as a file holds them, from the minimum code size byte to the
// terminator or the end of the file, and the image's width x height.
struct ImageData {
    std::vector<uint8_t> bytes;
    uint32_t imagePixels = 0;
};
// Every image of a GIF file, walked by its blocks up to the trailer or to
// the first byte that is not a block introducer.
std::vector<ImageData> imageDataOf(const std::vector<uint8_t>& file);
