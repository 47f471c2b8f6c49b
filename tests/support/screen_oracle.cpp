// The expected screen of a picture drawn straight onto the display, from
// giflib's decode: colours reduced channel by channel to the EGA's four
// levels, sixteen registers handed out in order of first appearance, the
// background moved to register 0, then the frame laid out by the screen size.
#include "support/screen_oracle.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// A colour as its three EGA levels, each 0-3 (0, 85, 170, 255).
struct Levels {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Levels&) const = default;
};

// The nearest of the four levels 0, 85, 170, 255: rounding v / 85.
int nearestLevel(int value) {
    return (3 * value + 127) / 255;
}

Levels levelsOf(const uint8_t* rgb) {
    return {nearestLevel(rgb[0]), nearestLevel(rgb[1]), nearestLevel(rgb[2])};
}

int squaredDistance(const uint8_t* rgb, const Levels& colour) {
    auto d = [](int value, int level) { return (value - 85 * level) * (value - 85 * level); };
    return d(rgb[0], colour.red) + d(rgb[1], colour.green) + d(rgb[2], colour.blue);
}

uint32_t rgbOf(const Levels& colour) {
    return uint32_t(85 * colour.red) << 16 | uint32_t(85 * colour.green) << 8 |
           uint32_t(85 * colour.blue);
}

// The sixteen registers as the mapping hands them out, and what each colour
// index is drawn with.
struct RegisterModel {
    std::vector<Levels> registers;
    std::array<int, 256> drawnWith = {};

    void mapTable(const std::vector<uint8_t>& table) {
        for (size_t i = 0; i * 3 < table.size(); ++i) {
            const uint8_t* rgb = &table[i * 3];
            if (registers.size() < 16) {
                Levels colour = levelsOf(rgb);
                auto found = std::find(registers.begin(), registers.end(), colour);
                drawnWith[i] = int(found - registers.begin());
                if (found == registers.end())
                    registers.push_back(colour);
            } else {
                // (distance, register): the lowest pair wins, so ties take the lower register
                std::pair<int, int> best = {1 << 30, 0};
                for (int k = 0; k < 16; ++k)
                    best = std::min(best, {squaredDistance(rgb, registers[size_t(k)]), k});
                drawnWith[i] = best.second;
            }
        }
    }

    void moveBackgroundToRegisterZero(int backgroundIndex) {
        if (backgroundIndex == 0)
            return;
        int r = drawnWith[size_t(backgroundIndex)];
        if (r == 0)
            return;
        std::swap(registers[0], registers[size_t(r)]);
        for (int& entry : drawnWith)
            entry = entry == 0 ? r : entry == r ? 0 : entry;
    }
};

struct Frame {
    int logicalWidth = 640;
    int logicalLines = 350;
    bool doubleLines = false;
    bool doublePixels = false;
    int videoMode = 16;
    int linesUsed = 0;
};

Frame frameFor(int width, int height, int displayMode) {
    if (displayMode == 0) {
        if (width > 320 && height <= 200)
            return {640, 175, true, false, 16, 350};
        return {640, 350, false, false, 16, 350};
    }
    if (height <= 240) {
        bool narrow = width <= 320;
        return {narrow ? 320 : 640, 240, true, narrow, displayMode, 2 * height};
    }
    if (height <= 350)
        return {640, 350, false, false, 16, height};
    return {640, 480, false, false, displayMode, std::min(height, 480)};
}

constexpr int VideoMemoryLines = 480;

} // namespace

uint32_t ExpectedScreen::pixel(int x, int y) const {
    size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
}

ExpectedScreen expectedScreen(const GiflibPicture& picture, int displayMode, OracleAdapter adapter,
                              int firstLine) {
    RegisterModel model;
    std::vector<uint8_t> global = picture.globalTable;
    if (global.empty()) {
        // no global table: black and white, the two entries of packed size 0
        global = {0, 0, 0, 255, 255, 255};
    }
    model.mapTable(global);
    model.moveBackgroundToRegisterZero(picture.backgroundIndex);

    Frame frame = frameFor(picture.width, picture.height, displayMode);
    // register numbers of the video memory's lines; the mode set cleared it to 0
    std::vector<int> memory(size_t(640 * VideoMemoryLines), 0);
    bool firstImage = true;
    // An image without a table of its own after one with is drawn in the
    // global colours again.
    bool localTableMapped = false;
    for (const GiflibImage& image : picture.images) {
        if (!image.localTable.empty()) {
            model.mapTable(image.localTable);
            localTableMapped = true;
        } else if (localTableMapped) {
            model.mapTable(global);
            localTableMapped = false;
        }
        for (int iy = 0; iy < image.height; ++iy) {
            int y = image.top + iy;
            if (y >= frame.logicalLines)
                break;
            for (int ix = 0; ix < image.width; ++ix) {
                int x = image.left + ix;
                if (x >= frame.logicalWidth)
                    break;
                int value = model.drawnWith[image.pixels[size_t(iy * image.width + ix)]];
                if (firstImage && value == 0)
                    continue;
                for (int dy = 0; dy <= int(frame.doubleLines); ++dy)
                    for (int dx = 0; dx <= int(frame.doublePixels); ++dx) {
                        int sx = frame.doublePixels ? 2 * x + dx : x;
                        int sy = frame.doubleLines ? 2 * y + dy : y;
                        memory[size_t(sy * 640 + sx)] = value;
                    }
            }
        }
        firstImage = false;
    }

    ExpectedScreen screen;
    screen.videoMode = frame.videoMode;
    bool tallMode =
        frame.videoMode != 16 && (frame.videoMode != 255 || adapter == OracleAdapter::Vega);
    screen.height = tallMode ? 480 : 350;
    screen.scrollLimit = std::max(0, frame.linesUsed - (frame.videoMode == 16 ? 350 : 480));
    screen.rgb.resize(size_t(screen.width * screen.height * 3));
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            int line = firstLine + y;
            int value = line < VideoMemoryLines ? memory[size_t(line * 640 + x)] : 0;
            uint32_t colour =
                size_t(value) < model.registers.size() ? rgbOf(model.registers[size_t(value)]) : 0;
            size_t at = (size_t(y) * 640 + size_t(x)) * 3;
            screen.rgb[at] = uint8_t(colour >> 16);
            screen.rgb[at + 1] = uint8_t(colour >> 8);
            screen.rgb[at + 2] = uint8_t(colour);
        }
    return screen;
}
