// The picture sequence: selected pictures shown one after another, each
// decoded into the off-screen buffer while its predecessor is on screen, and
// the wait between two pictures that the slide show shares.
#include "slides/sequence.h"

#include "gif/decoder.h"
#include "platform/system_services.h"
#include "raster/presentation.h"
#include "raster/scrolling.h"
#include "selection/catalogue.h"
#include "selection/commands.h"
#include "selection/sort.h"
#include "viewer/error_report.h"
#include "viewer/keys.h"
#include "viewer/settings.h"

uint16_t waitStart = 0;

namespace {

// BIOS clock ticks a second of delay stands for: the counter runs at about
// 18.2 a second, so a "second" of delay lasts a little longer than one.
constexpr uint32_t TicksPerDelaySecond = 19;
// Decode flags of every decode into the buffer after the first.
constexpr uint16_t BufferedDecodeFlags = ToBuffer;

// The picture's time began at waitStart; count every tick since then, not
// just the low 16 bits of the difference, so a delay of 3,450 seconds or more
// (19 x 3,450 > 65,535) still waits what was asked, up to the 622,573 ticks of
// the largest delaySeconds. The first difference is taken modulo 65,536 (the
// counter's own wrap, fine for any decode shorter than an hour); after that
// the loop samples the counter many times a tick, so each step is small.
bool waitTimed(uint32_t targetTicks) {
    uint16_t lastTick = waitStart;
    uint32_t elapsedTicks = 0;
    do {
        scrollStep(ScrollOnce);
        if (keyReady() != 0 && isEscapeKey(readKey())) {
            return true;
        }
        const uint16_t now = tickCount();
        elapsedTicks += static_cast<uint16_t>(now - lastTick);
        lastTick = now;
    } while (elapsedTicks < targetTicks);
    return false;
}

// Entries from index on that are still marked go back to unselected.
void unselectFrom(int index) {
    for (int i = index; i < catalogueCount && i < CatalogueCapacity; ++i) {
        FileEntry& entry = catalogueEntries[i];
        if (entry.state == Unselected) {
            break;
        }
        entry.state = Unselected;
        entry.order = NoSelectionNumber;
    }
}

} // namespace

bool waitBetweenPictures(bool start) {
    if (!start) {
        if (settings.delaySeconds < 0) {
            scrollStep(ScrollUntilKey);
            if (isEscapeKey(readKey())) {
                return true;
            }
        } else if (waitTimed(TicksPerDelaySecond * static_cast<uint32_t>(settings.delaySeconds))) {
            return true;
        }
    }
    waitStart = tickCount();
    scrollStep(ForgetScroll);
    return false;
}

void showSelectedPictures() {
    // entryPath hands out one shared buffer; keep our own copy for the
    // message that may follow the decode.
    char path[EntryPathCapacity];

    sortEntries(ByName);
    waitBetweenPictures(true);
    for (int i = 0; i < catalogueCount && i < CatalogueCapacity; ++i) {
        FileEntry& entry = catalogueEntries[i];
        if (entry.state == Unselected) {
            break;
        }
        copyEntryPath(i, path);
        if (entry.state != AheadReady) {
            const DosHandle handle = openFile(path);
            lastDecodeResult =
                decodePicture(handle, static_cast<uint8_t>(settings.decodeFlags), pollDuringDecode);
            settings.decodeFlags = BufferedDecodeFlags;
            closeFile(handle);
            if (waitBetweenPictures(false)) {
                unselectFrom(i);
                return;
            }
        }
        if (reportDecodeError(lastDecodeResult, path, NotForced) == 0) {
            showBufferedPicture();
        }
        entry.state = Unselected;
        entry.order = NoSelectionNumber;
    }
    scrollStep(ScrollUntilKey);
    readKey();
}
