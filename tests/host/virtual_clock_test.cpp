// The headless host in this process: virtual time moves by 1/64 tick a poll,
// a key wait runs the script on, idleness is seen, typed keys wait for room.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/headless.h"
#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/power_on.h"
#include "platform/system_services.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

class VirtualClock : public ::testing::Test {
  protected:
    fs::path side;
    void SetUp() override { side = makeScratchDirectory("clock"); }
    void TearDown() override {
        hostHooks = HostHooks{};
        unsetenv("VISTREL_SCRIPT");
        unsetenv("VISTREL_MAX_TICKS");
        fs::remove_all(side);
    }
    void start(const std::string& script) {
        std::ofstream(side / "script.txt") << script;
        setenv("VISTREL_SCRIPT", (side / "script.txt").c_str(), 1);
        powerOnPc();
        ASSERT_TRUE(startHeadlessHost());
    }
};

// Calls keyReady until a key waits; the number of calls it took.
int pollsUntilKey(int limit) {
    for (int polls = 1; polls <= limit; ++polls) {
        if (keyReady() != 0) {
            return polls;
        }
    }
    return -1;
}

TEST_F(VirtualClock, EveryPollIsOneSixtyFourthOfATick) {
    start("wait 3\nkey a\nwait 1000\n");
    for (int poll = 1; poll <= 64 * 5; ++poll) {
        uint16_t ticks = tickCount();
        ASSERT_EQ(ticks, poll / 64) << "poll " << poll;
    }
}

TEST_F(VirtualClock, WaitLetsThatManyTicksPassBeforeTheNextCommand) {
    start("key b\nwait 3\nkey a\nwait 1000\n");
    EXPECT_EQ(readKey(), 0x3062) << "keys before the wait are there at once";
    EXPECT_EQ(pollsUntilKey(1000), 3 * 64);
    EXPECT_EQ(readKey(), 0x1E61);
}

TEST_F(VirtualClock, HoldKeepsTheShiftDownForItsTicks) {
    start("hold lshift 2\nhold rshift 1\nwait 1000\n");
    int left = 0;
    int right = 0;
    for (int poll = 0; poll < 64 * 4; ++poll) {
        uint8_t flags = shiftFlags();
        left += (flags & LeftShiftDown) != 0;
        right += (flags & RightShiftDown) != 0;
        ASSERT_NE(flags, LeftShiftDown | RightShiftDown) << "one after the other, poll " << poll;
    }
    // The poll that ends a hold already sees the key released.
    EXPECT_EQ(left, 2 * 64 - 1);
    EXPECT_EQ(right, 64);
}

TEST_F(VirtualClock, IdleWaitsForQuietPollsOrAKeyWait) {
    start("idle\nkey c\nidle\nkey d\nwait 100000\n");
    for (int poll = 0; poll < 3000; ++poll) {
        putTextAt("busy", 0x07, 0, 0); // screen writes between polls: working
        ASSERT_EQ(keyReady(), 0) << "poll " << poll;
    }
    EXPECT_EQ(pollsUntilKey(2000), 1024);
    EXPECT_EQ(readKey(), 0x2E63);
    uint32_t before = emulatedPc.clock.ticks;
    EXPECT_EQ(readKey(), 0x2064) << "an empty-buffer key wait counts as idle at once";
    EXPECT_EQ(emulatedPc.clock.ticks, before);
}

TEST_F(VirtualClock, AKeyWaitJumpsOverAWait) {
    start("wait 250\nkey ENTER\nwait 1000\n");
    EXPECT_EQ(readKey(), KeyEnter);
    EXPECT_EQ(emulatedPc.clock.ticks, 250U);
}

TEST_F(VirtualClock, TypedKeysEnterTheRingAsRoomFrees) {
    start("type abcdefghijklmnopqrst\nwait 1000\n");
    EXPECT_EQ(keyRoom(), 0);
    std::string read;
    for (int i = 0; i < 20; ++i) {
        read += static_cast<char>(readKey() & 0xFF);
        keyReady(); // a poll moves the next typed key in
    }
    EXPECT_EQ(read, "abcdefghijklmnopqrst");
}

TEST_F(VirtualClock, ScriptRunOutAndTickLimitEndTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start("key a\n");
            readKey();
            readKey();
        },
        ::testing::ExitedWithCode(3), "script ran out");
    EXPECT_EXIT(
        {
            setenv("VISTREL_MAX_TICKS", "2", 1);
            start("wait 10\n");
            for (;;) {
                tickCount();
            }
        },
        ::testing::ExitedWithCode(4), "VISTREL_MAX_TICKS");
}

} // namespace
