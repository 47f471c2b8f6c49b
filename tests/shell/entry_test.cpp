// The entry flow's own arithmetic: how many list columns a catalogue needs.
#include <gtest/gtest.h>

#include "shell/entry.h"

namespace {

TEST(ListColumns, TwentyTwoEntriesAColumnAndAtMostEight) {
    // reference: count the 22-row columns one by one
    for (int16_t count = 1; count <= 880; ++count) {
        int16_t expected = 0;
        for (int filled = 0; filled < count && expected < 8; filled += 22)
            ++expected;
        ASSERT_EQ(listColumnsFor(count), expected) << count << " entries";
    }
    EXPECT_EQ(listColumnsFor(22), 1);
    EXPECT_EQ(listColumnsFor(23), 2);
    EXPECT_EQ(listColumnsFor(154), 7);
    EXPECT_EQ(listColumnsFor(155), 8);
}

} // namespace
