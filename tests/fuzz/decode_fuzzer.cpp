// libFuzzer target: any byte string decoded as a GIF file, into the planar
// buffer and straight onto the emulated screen, in each class of display mode
// (EGA 16, VGA 18, no expansion 0, VEGA 255), a buffered picture presented in
// the EGA mode.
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
    if (size > 1 << 20) {
        return -1;
    }
    for (DisplayMode mode : ModeClasses) {
        setRasterDisplayMode(mode);
        for (uint8_t flags : {ForceMode, uint8_t{ToBuffer | ForceMode}}) {
            const DecodeResult result = decodeOnce(data, size, flags);
            // A buffered picture that drawing began of is presented, as the
            // sequence and the slide show do; in the EGA mode only, where most
            // pictures double and scroll, since a presentation costs more than
            // a decode of most inputs.
            if (mode == 16 && (flags & ToBuffer) != 0 && (result == nullptr || result[0] != '+')) {
                showBufferedPicture();
            }
        }
    }
    return 0;
}
