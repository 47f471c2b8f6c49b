// Random images for the writer tests that compare against a pixel-by-pixel
// placement: where an image lies, the rows its data fill in order, its pixel
// values and the runs they are handed over in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

struct Placement {
    uint16_t screenWidth, screenHeight, left, top, width, height;
    bool interlaced, later;
};

inline std::string describe(const Placement& p, size_t pixelCount) {
    std::ostringstream out;
    out << "screen " << p.screenWidth << "x" << p.screenHeight << " image " << p.width << "x"
        << p.height << " at " << p.left << "," << p.top << (p.interlaced ? " interlaced" : "")
        << (p.later ? " later" : " first") << " pixels " << pixelCount;
    return out.str();
}

// Image rows in the order the data brings them: top to bottom and on below
// the image, or the four interlace passes and then -1 (dropped) for the rest.
inline std::vector<int64_t> rowOrder(const Placement& p, size_t rowsOfData) {
    std::vector<int64_t> rows;
    if (!p.interlaced) {
        for (size_t n = 0; n < rowsOfData; ++n)
            rows.push_back(p.top + static_cast<int64_t>(n));
        return rows;
    }
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int r = starts[pass]; r < p.height; r += steps[pass])
            rows.push_back(p.top + r);
    while (rows.size() < rowsOfData)
        rows.push_back(-1);
    return rows;
}

// Draws placements, pixels and run splits from one seeded generator.
struct RandomImages {
    std::mt19937 random;

    explicit RandomImages(uint32_t seed) : random(seed) {}

    uint32_t upTo(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n)(random); }

    // On one of the screens; now and then far from the origin or wide.
    template <size_t N>
    Placement placement(const uint16_t (&screens)[N][2], uint32_t wideWidth, uint32_t maxHeight) {
        const auto* screen = screens[upTo(N - 1)];
        return Placement{screen[0],
                         screen[1],
                         static_cast<uint16_t>(upTo(3) == 0 ? upTo(700) : upTo(40)),
                         static_cast<uint16_t>(upTo(3) == 0 ? upTo(500) : upTo(20)),
                         static_cast<uint16_t>(1 + (upTo(3) == 0 ? upTo(wideWidth) : upTo(30))),
                         static_cast<uint16_t>(1 + upTo(maxHeight - 1)),
                         upTo(1) == 1,
                         upTo(2) == 0};
    }

    // Up to two lines of data too many, some images a line short.
    std::vector<uint8_t> pixels(const Placement& p) {
        const size_t count = static_cast<size_t>(p.width) * (p.height - (upTo(4) == 0 ? 1u : 0u)) +
                             upTo(2u * p.width);
        std::vector<uint8_t> values(count);
        for (auto& v : values)
            v = static_cast<uint8_t>(upTo(255));
        return values;
    }

    // Run lengths that add up to count: mostly short, now and then thousands.
    std::vector<size_t> runs(size_t count) {
        std::vector<size_t> lengths;
        for (size_t at = 0; at < count;) {
            lengths.push_back(std::min<size_t>(count - at, 1 + upTo(upTo(7) == 0 ? 3000 : 20)));
            at += lengths.back();
        }
        return lengths;
    }
};
