// The BIOS clock of a real PC: the timer chip counts 1,193,182 cycles a second
// and interrupts every 65,536 of them, so the tick counter grows about 18.2065
// times a second. Host time is nanoseconds on a monotonic counter.
#pragma once

#include <cstdint>
#include <ctime>

constexpr uint64_t TimerHz = 1'193'182;
constexpr uint64_t TimerCyclesPerTick = 65'536;
constexpr uint64_t NanosecondsPerSecond = 1'000'000'000;

// Timer cycles after ns nanoseconds, floor(ns x TimerHz / 10^9), split at whole
// seconds because ns x TimerHz itself would overflow after about four hours.
constexpr uint64_t timerCyclesAt(uint64_t ns) {
    return ns / NanosecondsPerSecond * TimerHz +
           ns % NanosecondsPerSecond * TimerHz / NanosecondsPerSecond;
}

// Whole ticks after ns nanoseconds.
constexpr uint64_t ticksAt(uint64_t ns) {
    return timerCyclesAt(ns) / TimerCyclesPerTick;
}

// Sixty-fourths of the current tick after ns nanoseconds, 0-63.
constexpr uint32_t subTicksAt(uint64_t ns) {
    return static_cast<uint32_t>(timerCyclesAt(ns) % TimerCyclesPerTick * 64 / TimerCyclesPerTick);
}

// The first nanosecond at which tick number `tick` has begun: the smallest ns
// with ticksAt(ns) >= tick.
constexpr uint64_t tickStartNs(uint64_t tick) {
    const uint64_t cycles = tick * TimerCyclesPerTick;
    const uint64_t seconds = cycles / TimerHz;
    const uint64_t rest = cycles % TimerHz;
    return seconds * NanosecondsPerSecond + (rest * NanosecondsPerSecond + TimerHz - 1) / TimerHz;
}

// The host's monotonic clock in nanoseconds: a vDSO read, no system call.
// Used wherever the time itself matters.
inline uint64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * NanosecondsPerSecond +
           static_cast<uint64_t>(now.tv_nsec);
}

// The same clock as the kernel last stored it (behind by at most one
// scheduler tick, a few milliseconds): no hardware counter is read, which
// makes it the cheapest question a poll can ask. Never ahead of monotonicNs,
// so work found due by it is really due.
inline uint64_t coarseMonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<uint64_t>(now.tv_sec) * NanosecondsPerSecond +
           static_cast<uint64_t>(now.tv_nsec);
}
