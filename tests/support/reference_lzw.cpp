// The reference decoder: strings kept whole, one vector a table entry.
#include "support/reference_lzw.h"

#include <algorithm>

ReferenceExpansion referenceExpand(const std::vector<uint8_t>& imageData, uint32_t imagePixels,
                                   size_t keep) {
    ReferenceExpansion result;
    if (imageData.empty() || imageData[0] < 1 || imageData[0] > 11) {
        return result;
    }
    const uint32_t minCodeSize = imageData[0];
    // The data bytes: the sub-blocks' contents up to the terminator, or up to
    // where the bytes end (a block cut short keeps what it has).
    std::vector<uint8_t> data;
    bool terminator = false;
    for (size_t at = 1; at < imageData.size();) {
        const size_t size = imageData[at++];
        if (size == 0) {
            terminator = true;
            break;
        }
        const size_t taken = std::min(size, imageData.size() - at);
        data.insert(data.end(), imageData.begin() + long(at), imageData.begin() + long(at + taken));
        at += taken;
    }

    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;
    std::vector<std::vector<uint8_t>> table(4096);
    for (uint32_t code = 0; code < clearCode; ++code) {
        // Literals wider than a byte keep their low 8 bits.
        table[code] = {static_cast<uint8_t>(code)};
    }
    uint32_t nextCode = clearCode + 2;
    uint32_t codeSize = minCodeSize + 1;
    // The previous code's string; empty right after a clear code (and at the
    // start, where the data should have one).
    std::vector<uint8_t> previous;
    uint64_t bit = 0;
    // The poll comes 61 bytes after the byte where the last poll found the
    // next code, and before the first code.
    uint64_t pollBit = 0;
    for (;;) {
        if (bit >= pollBit) {
            result.pixelsAtPolls.push_back(result.decoded);
            pollBit = (bit / 8 + 61) * 8;
        }
        if (bit + codeSize > data.size() * 8) {
            // No end code: whole only if the data ended with their terminator
            // after every pixel of the image.
            result.ok = terminator && result.decoded >= imagePixels;
            return result;
        }
        uint32_t code = 0;
        for (uint32_t i = 0; i < codeSize; ++i, ++bit) {
            code |= uint32_t(data[bit / 8] >> (bit % 8) & 1) << i;
        }
        if (code == clearCode) {
            nextCode = clearCode + 2;
            codeSize = minCodeSize + 1;
            previous.clear();
            continue;
        }
        if (code == endCode) {
            result.ok = true;
            return result;
        }
        std::vector<uint8_t> string;
        if (previous.empty()) {
            // The first code after a clear code is a literal whatever its
            // value (a code naming no entry is the literal of its low byte),
            // and makes no entry.
            string = {static_cast<uint8_t>(code)};
        } else {
            if (code < clearCode || (code > endCode && code < nextCode)) {
                string = table[code];
            } else {
                // A code beyond the table is taken as the one the entry
                // about to be made gets: the previous string and its first
                // pixel.
                string = previous;
                string.push_back(previous[0]);
            }
            // Each code after the first makes an entry, the previous string
            // and this one's first pixel, until the table is full.
            if (nextCode < 4096) {
                table[nextCode] = previous;
                table[nextCode].push_back(string[0]);
                ++nextCode;
            }
        }
        // The codes grow one bit wider once the next entry's code needs it.
        if (nextCode == (1u << codeSize) && codeSize < 12) {
            ++codeSize;
        }
        result.decoded += string.size();
        const size_t room = keep - std::min(keep, result.pixels.size());
        result.pixels.insert(result.pixels.end(), string.begin(),
                             string.begin() + long(std::min(room, string.size())));
        previous = std::move(string);
    }
}

std::vector<ImageData> imageDataOf(const std::vector<uint8_t>& file) {
    std::vector<ImageData> images;
    auto byteAt = [&](size_t at) { return at < file.size() ? file[at] : 0; };
    // Sub-blocks from at to the byte after their terminator.
    auto skipSubBlocks = [&](size_t at) {
        while (at < file.size() && file[at] != 0) {
            at += 1 + size_t(file[at]);
        }
        return at + 1;
    };
    const size_t globalTable = (byteAt(10) & 0x80) != 0 ? 3u << ((byteAt(10) & 7) + 1) : 0;
    size_t at = 13 + globalTable;
    while (at < file.size()) {
        if (file[at] == 0x2C) {
            const uint32_t width = byteAt(at + 5) | uint32_t(byteAt(at + 6)) << 8;
            const uint32_t height = byteAt(at + 7) | uint32_t(byteAt(at + 8)) << 8;
            const uint8_t flags = byteAt(at + 9);
            const size_t dataBegin = at + 10 + ((flags & 0x80) != 0 ? 3u << ((flags & 7) + 1) : 0);
            const size_t dataEnd = std::min(skipSubBlocks(dataBegin + 1), file.size());
            ImageData image;
            image.imagePixels = width * height;
            if (dataBegin < file.size()) {
                image.bytes.assign(file.begin() + long(dataBegin), file.begin() + long(dataEnd));
            }
            images.push_back(std::move(image));
            at = dataEnd;
        } else if (file[at] == 0x21) {
            at = skipSubBlocks(at + 2);
        } else {
            break;
        }
    }
    return images;
}
