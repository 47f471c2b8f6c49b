// libFuzzer target: one decode per input, many more inputs a minute than the
// thorough target beside it. The whole input is the file; its last byte also
// chooses the road (bit 0: into the planar buffer or straight onto the
// emulated screen) and the class of display mode (bits 1-2). A byte after a
// file's trailer is never read, so any file can take any road.
// Every input must end in a fixed message or a drawn picture, with no
// sanitizer report.
#include <cstddef>
#include <cstdint>

#include "decode_once.h"
#include "viewer/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startFuzzedMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 20) {
        return -1;
    }
    const uint8_t choice = data[size - 1];
    setRasterDisplayMode(ModeClasses[(choice >> 1) & 3]);
    const uint8_t flags = (choice & 1) != 0 ? uint8_t{ToBuffer | ForceMode} : ForceMode;
    decodeOnce(data, size, flags);
    return 0;
}
