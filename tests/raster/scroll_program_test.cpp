// Scrolling a tall picture in the whole program, through the headless host.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/gif_fixtures.h"
#include "support/headless_run.h"

namespace {

// A 640 x 480 picture of two colours: tall for the 350-line mode 16.
std::vector<uint8_t> tallPicture() {
    GifDescription description;
    description.width = 640;
    description.height = 480;
    description.globalTable = {0, 0, 0, 255, 255, 255};
    GifImageDescription image;
    image.width = 640;
    image.height = 480;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            image.pixels.push_back(static_cast<uint8_t>((y / 10) % 2));
    description.images.push_back(image);
    return encodeGif(description);
}

TEST(ScrollProgram, ShiftKeysMoveATallPictureTwoLinesATick) {
    const std::filesystem::path dir = makeScratchDirectory("raster_scroll");
    writeFileBytes(dir / "TALL.GIF", tallPicture());
    const HeadlessResult result = runHeadless(dir, {"TALL.GIF"},
                                              "idle\n"
                                              "capture top.json\n"
                                              "hold lshift 20\n"
                                              "capture down.json\n"
                                              "hold lshift 100\n"
                                              "capture bottom.json\n"
                                              "hold rshift 10\n"
                                              "capture up.json\n"
                                              "key SPACE\n");
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    const TextCapture top = readJsonCapture(dir / "top.json");
    const TextCapture down = readJsonCapture(dir / "down.json");
    const TextCapture bottom = readJsonCapture(dir / "bottom.json");
    const TextCapture up = readJsonCapture(dir / "up.json");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(top.mode, 16);
    EXPECT_EQ(top.startAddress, 0);
    // 20 ticks held: about 20 steps of two lines (one either way for the
    // tick the hold starts and ends in).
    EXPECT_GE(down.startAddress, 19 * 2 * 80);
    EXPECT_LE(down.startAddress, 21 * 2 * 80);
    EXPECT_EQ(down.startAddress % 160, 0);
    // The limit is 130 lines, so the view stops at line 128.
    EXPECT_EQ(bottom.startAddress, 128 * 80);
    EXPECT_GE(up.startAddress, (128 - 22) * 80);
    EXPECT_LE(up.startAddress, (128 - 18) * 80);
}

TEST(ScrollProgram, VegaModeWithoutItsRomScrollsToTheBottomOfA480LinePicture) {
    // Option m255 (or m-1) on cards without the VEGA ROM: the screen stays in
    // mode 16 with 350 lines, and the shift key reaches the picture's bottom.
    // With the ROM the 480 lines fit and nothing scrolls.
    struct Row {
        const char* adapter;
        const char* option;
        int mode;
        uint16_t bottom;
    };
    const Row rows[] = {
        {"vga", "-m255", 16, 128 * 80}, {"ega", "-m-1", 16, 128 * 80}, {"vega", "-m255", 255, 0}};
    const std::filesystem::path dir = makeScratchDirectory("raster_scroll_vega");
    writeFileBytes(dir / "TALL.GIF", tallPicture());
    for (const Row& row : rows) {
        const HeadlessResult result = runHeadless(dir, {row.option, "TALL.GIF"},
                                                  "idle\n"
                                                  "hold lshift 150\n"
                                                  "capture bottom.json\n"
                                                  "key SPACE\n",
                                                  {{"VISTREL_ADAPTER", row.adapter}});
        EXPECT_EQ(result.exitCode, 0) << row.adapter << ": " << result.standardError;
        const TextCapture bottom = readJsonCapture(dir / "bottom.json");
        EXPECT_EQ(bottom.mode, row.mode) << row.adapter << " " << row.option;
        EXPECT_EQ(bottom.startAddress, row.bottom) << row.adapter << " " << row.option;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
