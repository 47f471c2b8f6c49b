// The BIOS clock on host time, against the timer's rate worked out in 128-bit
// arithmetic: whole ticks, the start of every tick, and long runs.
#include <gtest/gtest.h>

#include "host/timer_ticks.h"

namespace {

__extension__ typedef unsigned __int128 Wide;

uint64_t referenceTicks(uint64_t ns) {
    return static_cast<uint64_t>(Wide{ns} * TimerHz /
                                 (Wide{TimerCyclesPerTick} * NanosecondsPerSecond));
}

TEST(BiosClock, TicksFollowTheTimerRate) {
    // every millisecond of the first minute, then every 997 s up to 60 days
    for (uint64_t ns = 0; ns <= 60 * NanosecondsPerSecond; ns += 1'000'000)
        ASSERT_EQ(ticksAt(ns), referenceTicks(ns)) << "at " << ns << " ns";
    for (uint64_t ns = 0; ns <= 60ull * 86400 * NanosecondsPerSecond; ns += 997'000'000'123ull)
        ASSERT_EQ(ticksAt(ns), referenceTicks(ns)) << "at " << ns << " ns";
    // 18.2065 a second: one hour is 65,543 ticks, a day 1,573,042
    EXPECT_EQ(ticksAt(3600 * NanosecondsPerSecond), 65'543u);
    EXPECT_EQ(ticksAt(86400 * NanosecondsPerSecond), 1'573'042u);
}

TEST(BiosClock, EachTickStartsAtTheFirstNanosecondThatReachesIt) {
    for (uint64_t tick = 1; tick <= 200'000; tick += (tick < 1'000 ? 1 : 7'919)) {
        const uint64_t start = tickStartNs(tick);
        ASSERT_EQ(ticksAt(start), tick) << "tick " << tick;
        ASSERT_EQ(ticksAt(start - 1), tick - 1) << "tick " << tick;
    }
}

TEST(BiosClock, SixtyFourthsOfATick) {
    const uint64_t start = tickStartNs(1'000);
    const uint64_t length = tickStartNs(1'001) - start;
    EXPECT_EQ(subTicksAt(start), 0u);
    EXPECT_EQ(subTicksAt(start + length - 1), 63u);
    // the middle of each sixty-fourth
    for (uint32_t k = 0; k < 64; ++k)
        EXPECT_EQ(subTicksAt(start + (2 * k + 1) * length / 128), k) << "sixty-fourth " << k;
}

} // namespace
