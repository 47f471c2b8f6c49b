// A small picture decoded into the buffer and presented by the whole program
// comes out as dithered 2 x 2 blocks over the fixed palette.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/gif_fixtures.h"
#include "support/headless_run.h"

namespace {

// A picture filled with colour index 1 of a two-entry table: black, then red, green, blue.
std::vector<uint8_t> onePictureColour(uint16_t width, uint16_t height, uint8_t red, uint8_t green,
                                      uint8_t blue) {
    GifDescription description;
    description.width = width;
    description.height = height;
    description.globalTable = {0, 0, 0, red, green, blue};
    GifImageDescription image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 1);
    description.images.push_back(image);
    return encodeGif(description);
}

TEST(DitherProgram, BufferedSmallPictureIsShownAsPatternBlocks) {
    const std::filesystem::path dir = makeScratchDirectory("raster_dither");
    // The first picture of a slide show goes straight onto the screen; the
    // second is decoded into the buffer meanwhile, so it takes the dither.
    writeFileBytes(dir / "FIRST.GIF", onePictureColour(640, 480, 255, 255, 255));
    writeFileBytes(dir / "GREY.GIF", onePictureColour(320, 200, 128, 128, 128));
    {
        std::vector<uint8_t> slides;
        for (char c : std::string("-d-1\nFIRST.GIF\nGREY.GIF\n"))
            slides.push_back(static_cast<uint8_t>(c));
        writeFileBytes(dir / "SHOW.SLD", slides);
    }
    const HeadlessResult result = runHeadless(dir, {"@SHOW.SLD"},
                                              "idle\n"
                                              "key SPACE\n"
                                              "idle\n"
                                              "capture grey.png\n"
                                              "capture grey.json\n"
                                              "key ESC\n");
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    const PictureCapture picture = readPngCapture(dir / "grey.png");
    const TextCapture state = readJsonCapture(dir / "grey.json");
    std::filesystem::remove_all(dir);

    const std::array<int, 17> fixedPalette = {0, 9,  18, 27, 36, 45, 54, 63, 7,
                                              8, 16, 24, 32, 40, 48, 56, 0};
    EXPECT_EQ(state.palette, fixedPalette);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 350);
    // (128, 128, 128) is level 6 in each channel: pattern 8FF8h, light grey
    // top-left and bottom-right, dark grey on the other diagonal.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const bool lightCorner = (x % 2) == (y % 2);
            ASSERT_EQ(picture.pixel(x, y), lightCorner ? 0xAAAAAAu : 0x555555u)
                << "pixel " << x << "," << y;
        }
}

} // namespace
