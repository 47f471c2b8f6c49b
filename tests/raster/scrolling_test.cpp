// Scrolling with the shift keys against a clock driven by the polls.
#include "platform/host_hooks.h"
#include "platform/keyboard.h"
#include "raster/scrolling.h"
#include "raster_fixture.h"

namespace {

// Every fourth poll is a new clock tick.
int pollsSeen = 0;
void tickEveryFourPolls() {
    if (++pollsSeen % 4 == 0)
        ++emulatedPc.clock.ticks;
}

class Scrolling : public RasterTest {
  protected:
    void SetUp() override {
        RasterTest::SetUp();
        pollsSeen = 0;
        hostHooks.poll = tickEveryFourPolls;
        scrollPosition = 0;
        lastScrollTick = 0;
        emulatedPc.clock.ticks = 100;
    }
    void TearDown() override { hostHooks.poll = nullptr; }
    // Holds the keys for that many single checks.
    static void hold(uint8_t keys, int checks) {
        emulatedPc.keyboard.shiftState = keys;
        for (int i = 0; i < checks; ++i)
            scrollStep(ScrollOnce);
        emulatedPc.keyboard.shiftState = 0;
    }
};

TEST_F(Scrolling, LeftShiftStopsShortOfTheLimit) {
    const std::pair<uint16_t, int> rows[] = {{0, 0},   {1, 0},   {2, 0},    {3, 2},
                                             {50, 48}, {51, 50}, {130, 128}};
    for (auto [limit, stop] : rows) {
        scrollPosition = 0;
        scrollLimit = limit;
        hold(LeftShiftDown, 100);
        EXPECT_EQ(scrollPosition, stop) << "limit " << limit;
        if (stop > 0)
            EXPECT_EQ(emulatedPc.crtc.startAddress, stop * 80) << "limit " << limit;
    }
}

TEST_F(Scrolling, TwoLinesATickDownAndBack) {
    scrollLimit = 130;
    const uint32_t start = emulatedPc.clock.ticks;
    hold(LeftShiftDown, 64);
    EXPECT_EQ(scrollPosition, 128);
    // One new tick for each of the 64 steps (the first may come at once).
    EXPECT_GE(emulatedPc.clock.ticks - start, 63u);
    EXPECT_LE(emulatedPc.clock.ticks - start, 65u);
    hold(LeftShiftDown, 5);
    EXPECT_EQ(scrollPosition, 128);
    hold(RightShiftDown, 64);
    EXPECT_EQ(scrollPosition, 0);
    EXPECT_EQ(emulatedPc.crtc.startAddress, 0);
}

TEST_F(Scrolling, RightShiftWinsWhenBothAreDown) {
    scrollLimit = 130;
    scrollPosition = 10;
    hold(LeftShiftDown | RightShiftDown, 1);
    EXPECT_EQ(scrollPosition, 8);
    EXPECT_EQ(emulatedPc.crtc.startAddress, 8 * 80);
}

TEST_F(Scrolling, UntilKeyChecksOnceWhenAKeyWaitsThenForgets) {
    scrollLimit = 130;
    scrollPosition = 20;
    pushKey(KeySpace);
    emulatedPc.keyboard.shiftState = LeftShiftDown;
    scrollStep(ScrollUntilKey);
    EXPECT_EQ(emulatedPc.crtc.startAddress, 22 * 80) << "one step taken";
    EXPECT_EQ(scrollPosition, 0);
    EXPECT_EQ(keyReady(), KeySpace) << "the key stays for the caller";
}

int pollsUntilKey = 0;
void keyAfterSomePolls() {
    tickEveryFourPolls();
    if (pollsSeen == pollsUntilKey)
        pushKey(KeyEnter);
}

TEST_F(Scrolling, UntilKeyScrollsWhileWaiting) {
    scrollLimit = 50;
    pollsUntilKey = 400;
    hostHooks.poll = keyAfterSomePolls;
    emulatedPc.keyboard.shiftState = LeftShiftDown;
    scrollStep(ScrollUntilKey);
    EXPECT_EQ(emulatedPc.crtc.startAddress, 48 * 80);
    EXPECT_EQ(scrollPosition, 0);
    EXPECT_GE(pollsSeen, 400);
}

TEST_F(Scrolling, ForgettingTouchesNeitherAdapterNorClock) {
    scrollLimit = 130;
    scrollPosition = 40;
    emulatedPc.crtc.startAddress = 40 * 80;
    emulatedPc.keyboard.shiftState = LeftShiftDown;
    scrollStep(ForgetScroll);
    EXPECT_EQ(scrollPosition, 0);
    EXPECT_EQ(emulatedPc.crtc.startAddress, 40 * 80);
    EXPECT_EQ(pollsSeen, 0);
}

} // namespace
