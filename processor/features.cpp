// Built without any instruction set beyond the baseline, so that the answer
// comes before any code that needs one runs.
#include "processor/features.h"

bool machineHas(MachineFeature feature) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    static const bool avx512 =
        avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("gfni");
    static const bool bmi2 = __builtin_cpu_supports("bmi2") != 0;
    switch (feature) {
    case MachineFeature::Avx2:
        return avx2;
    case MachineFeature::Avx512:
        return avx512;
    case MachineFeature::Bmi2:
        return bmi2;
    }
    return false;
#else
    (void)feature;
    return false;
#endif
}
