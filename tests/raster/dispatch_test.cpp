// On a processor without the wide instruction sets (scripts/test.sh runs
// the decoder and writer tests again on such an emulated x86-64 and says so
// in VISTREL_BASELINE_PROCESSOR), every choice by the processor's features
// must fall to the baseline paths, so that the run really tests them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "colour/dither.h"
#include "processor/features.h"
#include "raster/buffer_writers.h"
#include "raster/screen_runs.h"

namespace {

TEST(Dispatch, ABaselineProcessorTakesTheBaselinePaths) {
    if (std::getenv("VISTREL_BASELINE_PROCESSOR") == nullptr)
        GTEST_SKIP() << "only on an emulated baseline processor (scripts/test.sh's qemu-user run)";
    EXPECT_FALSE(machineHas(MachineFeature::Avx2));
    EXPECT_FALSE(machineHas(MachineFeature::Avx512));
    EXPECT_FALSE(machineHas(MachineFeature::Bmi2));
    EXPECT_FALSE(gatherAvailable(PixelGather::Avx2));
    EXPECT_FALSE(gatherAvailable(PixelGather::Avx512));
    EXPECT_EQ(fastestGather(), PixelGather::Sse2);
    EXPECT_EQ(screenGather, PixelGather::Sse2);
    EXPECT_FALSE(patternFillAvailable(PatternFill::Avx2));
    EXPECT_EQ(fastestPatternFill(), PatternFill::Portable);
}

} // namespace
