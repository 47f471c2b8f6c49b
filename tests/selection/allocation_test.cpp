// Listing, sorting, drawing and every key of the list allocate nothing: the
// catalogue and all working buffers are reserved once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/emulated_pc.h"
#include "platform/system_services.h"
#include "screen_support.h"
#include "selection/commands.h"
#include "selection/list_screen.h"
#include "selection/selecting.h"
#include "viewer/settings.h"

namespace {
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

TEST(Allocation, NoneWhileSortingDrawingAndHandlingKeys) {
    startVisit(880);
    selectionStarted = 1;
    const uint16_t keys[] = {KeyDown,     KeyRight, KeySpace,  KeyUp,   KeyLeft, KeySpace,
                             KeyPageDown, KeyEnd,   KeyPageUp, KeyHome, KeyF4,   KeyF3,
                             KeyF5,       KeyF6,    KeyF7,     KeyF8,   'q',     0};
    long before = allocations.load();
    for (SortOrder order : {BySize, ByDateTime, ByName, ByExtension})
        sortCatalogue(order);
    for (int round = 0; round < 50; ++round)
        for (uint16_t key : keys) {
            if (key != 0)
                pushKey(key);
            selectionStep();
        }
    EXPECT_EQ(allocations.load() - before, 0);
}

} // namespace
