// The wait between pictures against a clock the test drives: every poll of
// the program moves the BIOS counter on by a quarter tick, and a key can be
// scheduled to arrive at a chosen tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/system_services.h"
#include "slides/sequence.h"
#include "viewer/settings.h"

namespace {

constexpr uint32_t PollsPerTick = 4;
// Far beyond the longest wait: a wait still running here never ends.
constexpr uint32_t RunawayTick = 2'000'000;

struct DrivenClock {
    uint32_t polls = 0;
    // key to queue once the counter reaches keyTick; 0 for none
    uint16_t key = 0;
    uint32_t keyTick = 0;
};
DrivenClock drivenClock;

void deliverDueKey() {
    if (drivenClock.key != 0 && emulatedPc.clock.ticks >= drivenClock.keyTick) {
        pushKey(drivenClock.key);
        drivenClock.key = 0;
    }
}

void advanceOnePoll() {
    if (++drivenClock.polls % PollsPerTick == 0) {
        ++emulatedPc.clock.ticks;
    }
    if (emulatedPc.clock.ticks > RunawayTick) {
        throw std::runtime_error("the wait did not end");
    }
    deliverDueKey();
}

// readKey with an empty buffer: time runs on until the scheduled key comes.
void runUntilKey() {
    ASSERT_NE(drivenClock.key, 0) << "the wait asked for a key none was scheduled for";
    emulatedPc.clock.ticks = std::max(emulatedPc.clock.ticks, drivenClock.keyTick);
    deliverDueKey();
}

class WaitBetweenPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        emulatedPc = EmulatedPc{};
        drivenClock = DrivenClock{};
        hostHooks.poll = advanceOnePoll;
        hostHooks.waitForKey = runUntilKey;
    }
    void TearDown() override {
        hostHooks = HostHooks{};
        settings = ViewerSettings{};
    }
    // The picture's time starts at startTick, the decode of the next one takes
    // decodeTicks, then the wait runs; returns the wait's result.
    int waitFrom(uint32_t startTick, uint32_t decodeTicks) {
        emulatedPc.clock.ticks = startTick;
        drivenClock.polls = 0;
        EXPECT_EQ(waitBetweenPictures(1), 0);
        EXPECT_EQ(waitStart, static_cast<uint16_t>(startTick));
        emulatedPc.clock.ticks += decodeTicks;
        try {
            return waitBetweenPictures(0);
        } catch (const std::runtime_error& runaway) {
            ADD_FAILURE() << runaway.what();
            return -1;
        }
    }
};

TEST_F(WaitBetweenPictures, TimedWaitEndsNineteenTicksASecondAfterTheStart) {
    struct Row {
        int16_t delaySeconds;
        uint32_t startTick;
        uint32_t decodeTicks;
        uint32_t endTick; // the earliest tick the wait may end at
    };
    const Row rows[] = {
        {5, 0, 0, 95},
        {5, 1000, 40, 1095},       // the decode is part of the picture's time
        {5, 1000, 200, 1200},      // decode longer than the delay: no further wait
        {0, 500, 0, 500},          // no delay: one pass of the loop
        {1, 65530, 0, 65549},      // the 16-bit counter wraps inside the wait
        {3449, 10, 0, 10 + 65531}, // the longest delay a 16-bit target holds
        {3450, 10, 0, 10 + 65550}, // 19 x 3,450 no longer fits 16 bits
        {3450, 65000, 60000, 65000 + 65550},
        {32767, 7, 0, 7 + 622573}, // the largest delaySeconds
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "delay " << row.delaySeconds << " start "
                                          << row.startTick << " decode " << row.decodeTicks);
        settings.delaySeconds = row.delaySeconds;
        EXPECT_EQ(waitFrom(row.startTick, row.decodeTicks), 0);
        EXPECT_GE(emulatedPc.clock.ticks, row.endTick);
        EXPECT_LE(emulatedPc.clock.ticks, row.endTick + 2);
        // The next picture's time starts where this wait ended.
        EXPECT_EQ(waitStart, static_cast<uint16_t>(emulatedPc.clock.ticks));
    }
}

TEST_F(WaitBetweenPictures, KeysEndOnlyManualWaitsAndEscapeEndsEvery) {
    struct Row {
        int16_t delaySeconds;
        uint16_t key;
        uint32_t keyTick;
        int result;
        uint32_t endTick;
    };
    constexpr uint16_t KeyA = 0x1E61;
    const Row rows[] = {
        {5, KeyA, 10, 0, 95}, // read and thrown away: the wait goes on
        {5, KeySpace, 94, 0, 95},    {5, KeyEscape, 10, 1, 10},
        {0, KeyEscape, 0, 1, 0},     // a zero delay still tests the keyboard once
        {-1, KeySpace, 300, 0, 300}, // manual: only a key ends it, however late
        {-1, KeyA, 2, 0, 2},         {-1, KeyEscape, 30, 1, 30},
        {-32768, KeyEnter, 5, 0, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "delay " << row.delaySeconds << " key " << std::hex
                                          << row.key << std::dec << " at " << row.keyTick);
        emulatedPc = EmulatedPc{};
        settings.delaySeconds = row.delaySeconds;
        drivenClock = DrivenClock{};
        drivenClock.key = row.key;
        drivenClock.keyTick = row.keyTick;
        const uint16_t before = 0;
        EXPECT_EQ(waitFrom(0, 0), row.result);
        EXPECT_GE(emulatedPc.clock.ticks, row.endTick);
        EXPECT_LE(emulatedPc.clock.ticks, row.endTick + 2);
        if (row.result == 1) {
            EXPECT_EQ(waitStart, before) << "ESC leaves the picture's time as it was";
        } else {
            EXPECT_EQ(waitStart, static_cast<uint16_t>(emulatedPc.clock.ticks));
        }
        EXPECT_EQ(keyReady(), 0) << "the key must be read, not left waiting";
    }
}

} // namespace
