// PNG chunks, zlib's stored blocks, CRC-32 and Adler-32 by hand.
#include "host/web/web_png.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

// The largest stored block deflate allows.
constexpr size_t StoredBlockBytes = 65535;

constexpr std::array<uint32_t, 256> CrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

void putWord(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    putWord(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFU;
    for (size_t i = typeAt; i < out.size(); ++i)
        crc = CrcTable[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    putWord(out, crc ^ 0xFFFFFFFFU);
}

// The scan lines (filter byte 0, then RGB) as a zlib stream of stored blocks.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0x01};
    uint32_t a = 1;
    uint32_t b = 0;
    for (size_t at = 0; at < raw.size() || at == 0; at += StoredBlockBytes) {
        const size_t length = std::min(StoredBlockBytes, raw.size() - at);
        const bool last = at + length >= raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        for (size_t i = at; i < at + length; ++i) {
            a = (a + raw[i]) % 65521;
            b = (b + a) % 65521;
            out.push_back(raw[i]);
        }
        if (last)
            break;
    }
    putWord(out, b << 16 | a);
    return out;
}

} // namespace

std::vector<uint8_t> framePng(const DisplayFrame& frame) {
    const auto width = static_cast<size_t>(frame.width);
    const auto height = static_cast<size_t>(frame.height);
    std::vector<uint8_t> raw;
    raw.reserve(height * (width * 3 + 1));
    for (size_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (size_t x = 0; x < width; ++x) {
            const uint32_t rgb = egaToRgb(frame.pixels[y * width + x]);
            raw.push_back(static_cast<uint8_t>(rgb >> 16));
            raw.push_back(static_cast<uint8_t>(rgb >> 8));
            raw.push_back(static_cast<uint8_t>(rgb));
        }
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putWord(header, static_cast<uint32_t>(width));
    putWord(header, static_cast<uint32_t>(height));
    // 8 bits a sample, RGB, deflate, adaptive filtering, no interlace
    header.insert(header.end(), {8, 2, 0, 0, 0});
    putChunk(png, "IHDR", header);
    const int across = 640 * 3;
    const int down = frame.height * 4;
    const int common = std::gcd(across, down);
    std::vector<uint8_t> shape;
    putWord(shape, static_cast<uint32_t>(across / common));
    putWord(shape, static_cast<uint32_t>(down / common));
    shape.push_back(0); // unit unknown: only the shape counts
    putChunk(png, "pHYs", shape);
    putChunk(png, "IDAT", storedZlib(raw));
    putChunk(png, "IEND", {});
    return png;
}
