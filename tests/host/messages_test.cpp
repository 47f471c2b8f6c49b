// The host's lines on standard error never hand a terminal a control.
#include <gtest/gtest.h>

#include "host/messages.h"

namespace {

TEST(HostMessages, NamesReachTheTerminalWithoutControls) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"holiday photo.gif", "holiday photo.gif"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\x85.gif",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\x85.gif"},
        {"evil\x1b]0;title\x07.gif", "evil?]0;title?.gif"},
        {"tab\there\nnew\rline\x7f", "tab?here?new?line?"},
        // C1 controls: as UTF-8 (U+009B, a CSI) and as a raw byte
        {"c1\xc2\x9b"
         "31m",
         "c1?31m"},
        {"raw\x9b"
         "31m",
         "raw?31m"},
        {"raw\xe9.gif", "raw?.gif"},
        {"cut\xe2\x82", "cut??"},
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable(c.name), c.shown) << c.shown;
    }
}

} // namespace
