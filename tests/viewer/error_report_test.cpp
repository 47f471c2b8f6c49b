// reportDecodeError on the emulated text screen: when it shows a message,
// what the line reads, and what it leaves behind. ESC at the message ends the
// process and is tested through the whole program.
#include <gtest/gtest.h>

#include <string>

#include "platform/emulated_pc.h"
#include "platform/power_on.h"
#include "viewer/error_report.h"
#include "viewer/settings.h"

namespace {

std::string textRow(int row) {
    std::string line;
    for (int column = 0; column < TextColumns; ++column)
        line += static_cast<char>(emulatedPc.text.cells[size_t(row * TextColumns + column) * 2]);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

struct ReportCase {
    DecodeResult result;
    const char* name;
    int force;
    int returned;
    // row 0 afterwards; "picture" when the screen was left alone
    const char* row0;
};

// clang-format off
const ReportCase ReportCases[] = {
    {nullptr, "PIC.GIF", 0, 0, "picture"},
    {nullptr, "PIC.GIF", 1, 0, "picture"},
    {"+Not a GIF File", "C:\\PICS\\PIC.GIF", 0, -1, "C:\\PICS\\PIC.GIF:  Not a GIF File"},
    {"+Not a GIF File", "PIC.GIF", 1, -1, "PIC.GIF:  Not a GIF File"},
    {"Early End of File", "PIC.GIF", 0, 0, "picture"},
    {"Early End of File", "PIC.GIF", 1, -1, "PIC.GIF:  Early End of File"},
    {"Bad seperator character 'A'", "PIC.GIF", 0, 0, "picture"},
    {"Bad seperator character 'A'", "PIC.GIF", 1, -1, "PIC.GIF:  Bad seperator character 'A'"},
    {"+Early End of File", nullptr, 0, -1, "Early End of File"},
};
// clang-format on

TEST(ReportDecodeError, ShowsMessagesByTheirMarkAndTheForceFlag) {
    for (const ReportCase& row : ReportCases) {
        powerOnPc();
        setVideoMode(TextMode);
        putTextAt("picture", 7, 0, 0);
        settings.decodeFlags = ToBuffer;
        ASSERT_TRUE(pushKey(KeyEnter));
        std::string label =
            std::string(row.result ? row.result : "(none)") + " force " + std::to_string(row.force);

        int returned = reportDecodeError(row.result, row.name, row.force);

        EXPECT_EQ(returned, row.returned) << label;
        EXPECT_EQ(textRow(0), row.row0) << label;
        bool shown = row.returned != 0;
        // A shown message waits for the key; otherwise the key stays queued.
        EXPECT_EQ(keyReady() != 0, !shown) << label;
        EXPECT_EQ(settings.decodeFlags, shown ? 0xC0 : ToBuffer) << label;
        if (shown) {
            EXPECT_EQ(emulatedPc.text.cursorRow, 1) << label;
            EXPECT_EQ(emulatedPc.text.cursorColumn, 0) << label;
            EXPECT_EQ(textRow(1), "") << label;
        }
    }
}

} // namespace
