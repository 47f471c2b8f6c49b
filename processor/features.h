// What the processor running the program can do beyond the build's baseline:
// the pattern fill, the buffer writers and the decompressor choose their
// fastest code by it.
#pragma once

#include <cstdint>

enum class MachineFeature : uint8_t {
    // AVX2
    Avx2,
    // AVX2 and AVX-512 F, BW, VL and VBMI with GFNI
    Avx512,
    // BMI2's shifts and bit fields
    Bmi2,
};

// Asked of the processor once (the checks also ask whether the system saves
// the wide registers); false on a machine that is no x86.
bool machineHas(MachineFeature feature);
