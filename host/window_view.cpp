// The view drawn in software the way the window shows it: each output line
// is two screen lines smoothed across the width, blended by its weight.
#include "host/window_view.h"

#include <algorithm>

#include "host/screen_view.h"

namespace {

constexpr uint32_t WeightOne = 256;

// count output positions over a screen dimension of `screen` positions,
// each repeated `scale` times first.
std::vector<ViewSample> samples(int count, int screen, int scale) {
    std::vector<ViewSample> out(static_cast<size_t>(std::max(0, count)));
    const int sharp = screen * scale;
    for (int i = 0; i < count; ++i) {
        // (i + 0.5) x sharp / count - 0.5, in 256ths, floored
        const int64_t v = ((2 * int64_t{i} + 1) * sharp * WeightOne - int64_t{count} * WeightOne) /
                          (2 * int64_t{count});
        const int64_t floored = v >= 0 ? v : v - (WeightOne - 1);
        const int64_t below = floored / WeightOne;
        ViewSample& s = out[static_cast<size_t>(i)];
        s.weight = static_cast<uint32_t>(v - below * WeightOne);
        if (v < 0)
            s.weight = 0;
        s.first = static_cast<int>(std::clamp<int64_t>(below, 0, sharp - 1)) / scale;
        s.second = static_cast<int>(std::clamp<int64_t>(below + 1, 0, sharp - 1)) / scale;
        if (s.first == s.second)
            s.weight = 0;
    }
    return out;
}

uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF;
        const uint32_t cb = (b >> shift) & 0xFF;
        out |= ((ca * (WeightOne - weight) + cb * weight + WeightOne / 2) >> 8) << shift;
    }
    return out;
}

} // namespace

ViewSampling viewSampling(int width, int height, int screenWidth, int screenHeight) {
    const ScreenView view = screenView(width, height, screenWidth, screenHeight);
    ViewSampling sampling;
    sampling.width = width;
    sampling.height = height;
    sampling.screenWidth = screenWidth;
    sampling.screenHeight = screenHeight;
    sampling.rows = samples(height, screenHeight, view.scaleY);
    sampling.columns = samples(width, screenWidth, view.scaleX);
    return sampling;
}

void viewColumns(const ViewSampling& sampling, const DisplayFrame& frame,
                 const std::array<uint32_t, 64>& argbOfEga, int line, uint32_t* out) {
    const uint8_t* pixels = frame.pixels.data() + static_cast<size_t>(line) * 640;
    for (int x = 0; x < sampling.width; ++x) {
        const ViewSample& c = sampling.columns[static_cast<size_t>(x)];
        const uint32_t left = argbOfEga[pixels[c.first] & 0x3F];
        out[x] = c.weight == 0 ? left : blend(left, argbOfEga[pixels[c.second] & 0x3F], c.weight);
    }
}

void blendLines(const uint32_t* a, const uint32_t* b, uint32_t weight, int width, uint32_t* out) {
    if (weight == 0) {
        std::copy(a, a + width, out);
        return;
    }
    // byte by byte, so that the compiler works on many at once
    const auto* from = reinterpret_cast<const uint8_t*>(a);
    const auto* to = reinterpret_cast<const uint8_t*>(b);
    auto* mixed = reinterpret_cast<uint8_t*>(out);
    const uint32_t keep = WeightOne - weight;
    for (size_t i = 0; i < static_cast<size_t>(width) * 4; ++i)
        mixed[i] = static_cast<uint8_t>((from[i] * keep + to[i] * weight + WeightOne / 2) >> 8);
}

RgbPicture windowViewPicture(const DisplayFrame& frame, int width, int height) {
    const ScreenView view =
        screenView(std::max(1, width), std::max(1, height), frame.width, frame.height);
    const ViewSampling sampling = viewSampling(view.width, view.height, frame.width, frame.height);
    std::array<uint32_t, 64> argb = {};
    for (uint8_t ega = 0; ega < 64; ++ega)
        argb[ega] = egaToRgb(ega);
    RgbPicture picture;
    picture.width = view.width;
    picture.height = view.height;
    picture.rgb.resize(static_cast<size_t>(view.width) * static_cast<size_t>(view.height) * 3);
    std::vector<uint32_t> first(static_cast<size_t>(view.width));
    std::vector<uint32_t> second(static_cast<size_t>(view.width));
    std::vector<uint32_t> line(static_cast<size_t>(view.width));
    for (int y = 0; y < view.height; ++y) {
        const ViewSample& row = sampling.rows[static_cast<size_t>(y)];
        viewColumns(sampling, frame, argb, row.first, first.data());
        viewColumns(sampling, frame, argb, row.second, second.data());
        blendLines(first.data(), second.data(), row.weight, view.width, line.data());
        uint8_t* out =
            picture.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(view.width) * 3;
        for (int x = 0; x < view.width; ++x) {
            const uint32_t rgb = line[static_cast<size_t>(x)];
            out[x * 3] = static_cast<uint8_t>(rgb >> 16);
            out[x * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
            out[x * 3 + 2] = static_cast<uint8_t>(rgb);
        }
    }
    return picture;
}
