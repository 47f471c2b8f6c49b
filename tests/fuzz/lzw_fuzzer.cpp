// libFuzzer target: the differential check of the decompressor. The input's
// first byte chooses how many pixels can be stored and how many the image
// has; the rest is one image's data as a file holds them (minimum code size,
// sub-blocks, terminator, or what of them there is). Every code loop the
// machine has (the BMI2 assembly included, which no sanitizer sees into)
// expands it, handing pixels on before every poll (the screen's way) and in
// full stacks (the buffer's), and must give the reference decoder's pixels,
// verdict and polls; a difference is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "gif/input_reader.h"
#include "platform/power_on.h"
#include "support/reference_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    powerOnPc();
    if (!reserveInputBuffer()) {
        __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 16) {
        return -1;
    }
    // Every stored pixel is kept by both decoders: a bound on the memory an
    // input can take (a byte of data can stand for about 11,000 pixels).
    constexpr uint32_t Storable[] = {1u << 22, 0, 1000, 60000};
    constexpr uint32_t Image[] = {UINT32_MAX, 0, 1, 100, 1000, 5000, 60000, 1u << 20};
    const uint8_t choice = data[0];
    const std::vector<uint8_t> imageData(data + 1, data + size);
    const std::string difference =
        loopsDifferFromReference(imageData, Image[(choice >> 2) & 7], Storable[choice & 3]);
    if (!difference.empty()) {
        std::fprintf(stderr, "lzw_fuzzer: %s\n", difference.c_str());
        __builtin_trap();
    }
    return 0;
}
