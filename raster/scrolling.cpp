// Scrolling a picture taller than the screen with the shift keys, by moving
// the CRT Controller's start address two lines a clock tick.
#include "raster/scrolling.h"

#include "platform/display_adapter.h"
#include "platform/system_services.h"
#include "raster/presentation.h"

int16_t scrollPosition = 0;
uint16_t lastScrollTick = 0;

namespace {
constexpr int16_t LinesPerStep = 2;
} // namespace

void setStartLine(int16_t line) {
    uint16_t now = tickCount();
    while (now == lastScrollTick)
        now = tickCount();
    lastScrollTick = now;
    const auto offset = static_cast<uint16_t>(line * BytesPerScreenLine);
    // The timer interrupt must not see half an address.
    disableInterrupts();
    writeIndexed(CrtIndexPort, StartAddressHighIndex, static_cast<uint8_t>(offset >> 8));
    writeIndexed(CrtIndexPort, StartAddressLowIndex, static_cast<uint8_t>(offset & 0xFF));
    enableInterrupts();
}

void scrollStep(ScrollHow how) {
    if (how != ForgetScroll) {
        for (;;) {
            const uint8_t flags = shiftFlags();
            if (flags & RightShiftDown) {
                if (scrollPosition > 1) {
                    scrollPosition = static_cast<int16_t>(scrollPosition - LinesPerStep);
                    setStartLine(scrollPosition);
                }
            } else if (flags & LeftShiftDown) {
                // Stops short of the limit: the position never reaches it.
                if (static_cast<int>(scrollLimit) - scrollPosition > LinesPerStep) {
                    scrollPosition = static_cast<int16_t>(scrollPosition + LinesPerStep);
                    setStartLine(scrollPosition);
                }
            }
            if (how != ScrollUntilKey || keyReady() != 0)
                break;
        }
    }
    if (how != ScrollOnce)
        scrollPosition = 0;
}
