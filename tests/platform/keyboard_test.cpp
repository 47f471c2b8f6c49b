// The BIOS keyboard ring, the shift flags and the clock, with the host's poll.
#include <gtest/gtest.h>

#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/power_on.h"
#include "platform/system_services.h"

namespace {

int polls = 0;
int waits = 0;

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        powerOnPc();
        polls = 0;
        waits = 0;
        hostHooks = HostHooks{};
        hostHooks.poll = [] { ++polls; };
    }
    void TearDown() override { hostHooks = HostHooks{}; }
};

TEST_F(Keyboard, TheRingHoldsFifteenKeysInOrderAcrossItsEnd) {
    for (int round = 0; round < 3; ++round) {
        for (uint16_t key = 1; key <= 15; ++key) {
            ASSERT_TRUE(pushKey(static_cast<uint16_t>(key + round * 100))) << "key " << key;
        }
        EXPECT_FALSE(pushKey(0x9999)) << "the sixteenth slot stays free";
        EXPECT_EQ(keyRoom(), 0);
        for (uint16_t key = 1; key <= 15; ++key) {
            EXPECT_EQ(keyReady(), key + round * 100);
            EXPECT_EQ(readKey(), key + round * 100);
        }
        EXPECT_EQ(keyRoom(), 15);
        EXPECT_EQ(keyReady(), 0);
        pushKey(1); // moves the ring's start for the next round
        readKey();
    }
}

TEST_F(Keyboard, ReadKeyWaitsThroughTheHostUntilAKeyComes) {
    hostHooks.waitForKey = [] {
        if (++waits == 3) {
            pushKey(KeyF10);
        }
    };
    EXPECT_EQ(readKey(), KeyF10);
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(polls, 0) << "readKey does not poll";
}

TEST_F(Keyboard, EveryPollingServiceCallsThePollOnce) {
    keyReady();
    EXPECT_EQ(polls, 1);
    shiftFlags();
    EXPECT_EQ(polls, 2);
    tickCount();
    EXPECT_EQ(polls, 3);
}

TEST_F(Keyboard, ShiftFlagsAndTheLowSixteenBitsOfTheClock) {
    emulatedPc.keyboard.shiftState = LeftShiftDown;
    EXPECT_EQ(shiftFlags(), LeftShiftDown);
    emulatedPc.clock.ticks = 0x12345;
    EXPECT_EQ(tickCount(), 0x2345);
}

TEST(KeyCodes, PrintableCharactersTypeWithTheirUsScanCodes) {
    struct Case {
        char character;
        uint16_t code;
    };
    const Case cases[] = {{'a', 0x1E61}, {'A', 0x1E41},   {'1', 0x0231},
                          {'!', 0x0221}, {' ', KeySpace}, {'-', 0x0C2D},
                          {'/', 0x352F}, {'~', 0x297E},   {'"', 0x2822}};
    for (const Case& c : cases) {
        EXPECT_EQ(characterKeyCode(static_cast<uint8_t>(c.character)), c.code) << c.character;
    }
    for (int character = 33; character < 127; ++character) {
        EXPECT_EQ(characterKeyCode(static_cast<uint8_t>(character)) & 0xFF, character) << character;
    }
    EXPECT_EQ(characterKeyCode('\t'), 0);
}

} // namespace
