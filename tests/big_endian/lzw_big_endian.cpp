// The decompressor on a big-endian machine (built for s390x and run under
// qemu by scripts/check-big-endian.sh): the portable loops against the
// reference decoder over generated streams of every code width, clear codes
// at several table sizes, codes beyond the table, data without an end code,
// all pixels stored or only some. The LZW files alone are built, with the
// three things they take from outside (the input reader's record and refill,
// the colour map) given here: the input is the data in memory, one buffer.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <random>
#include <vector>

#include "colour/palette_mapping.h"
#include "gif/input_reader.h"
#include "gif/lzw.h"
#include "support/reference_lzw.h"

InputReader inputReader;
uint8_t ColourIndexMap[256];
// Everything is in the one buffer: a refill finds the end of the file.
bool refillInput(uint16_t&) {
    return false;
}

namespace {

std::vector<uint8_t> written;
void keep(const uint8_t* p, uint16_t n) {
    written.insert(written.end(), p, p + n);
}
void poll() {}

// Codes at the widths the decoder reads them, in sub-blocks of random sizes.
std::vector<uint8_t> stream(uint8_t minCodeSize, uint32_t seed, size_t count, int beyond,
                            uint32_t clearAt, bool endCode) {
    std::mt19937 random(seed);
    const uint32_t clearCode = 1u << minCodeSize;
    uint32_t nextCode = clearCode + 2, codeSize = minCodeSize + 1u;
    bool afterClear = true;
    std::vector<std::pair<uint32_t, uint32_t>> codes{{clearCode, codeSize}};
    for (size_t i = 0; i < count; ++i) {
        if (!afterClear && nextCode - clearCode - 2 == clearAt) {
            codes.push_back({clearCode, codeSize});
            nextCode = clearCode + 2;
            codeSize = minCodeSize + 1u;
            afterClear = true;
            continue;
        }
        const uint32_t limit = 1u << codeSize;
        uint32_t code;
        if (int(random() % 100) < beyond && nextCode < limit)
            code = nextCode + random() % (limit - nextCode);
        else if (random() % 4 == 0 || nextCode == clearCode + 2)
            code = random() % clearCode;
        else {
            uint32_t hi = std::min(nextCode, 4095u);
            code = clearCode + 2 + random() % (hi - clearCode - 1);
        }
        codes.push_back({code, codeSize});
        if (!afterClear && nextCode < 4096)
            ++nextCode;
        afterClear = false;
        if (nextCode == (1u << codeSize) && codeSize < 12)
            ++codeSize;
    }
    if (endCode)
        codes.push_back({clearCode + 1, codeSize});
    std::vector<uint8_t> bytes;
    uint64_t pending = 0;
    int bits = 0;
    for (auto [c, w] : codes) {
        pending |= uint64_t(c) << bits;
        bits += int(w);
        while (bits >= 8) {
            bytes.push_back(uint8_t(pending));
            pending >>= 8;
            bits -= 8;
        }
    }
    if (bits)
        bytes.push_back(uint8_t(pending));
    std::vector<uint8_t> data{minCodeSize};
    for (size_t at = 0; at < bytes.size();) {
        size_t n = std::min<size_t>(1 + random() % 255, bytes.size() - at);
        data.push_back(uint8_t(n));
        data.insert(data.end(), bytes.begin() + long(at), bytes.begin() + long(at + n));
        at += n;
    }
    data.push_back(0);
    return data;
}

} // namespace

int main() {
    std::printf("native byte order: %s\n",
                std::endian::native == std::endian::big ? "big" : "little");
    for (int i = 0; i < 256; ++i)
        ColourIndexMap[i] = uint8_t(i);
    int checked = 0, failed = 0;
    for (uint8_t m = 1; m <= 11; ++m) {
        for (uint32_t seed = 0; seed < 6; ++seed) {
            for (uint32_t clearAt : {0u, 5u, 300u, 4000u}) {
                for (bool endCode : {true, false}) {
                    const std::vector<uint8_t> data =
                        stream(m, seed * 7 + m, 20000, seed % 3 == 0 ? 5 : 0, clearAt, endCode);
                    for (uint32_t storable : {UINT32_MAX, 0u, 777u}) {
                        const uint32_t image = endCode ? UINT32_MAX : 30000u;
                        ReferenceExpansion want = referenceExpand(data, image, storable);
                        for (bool handOn : {true, false}) {
                            if (data.size() > 32767) {
                                continue;
                            }
                            inputReader.buffer = const_cast<uint8_t*>(data.data());
                            inputReader.remaining = int16_t(data.size());
                            inputReader.position = 0;
                            ImageExpansion e;
                            e.writer = keep;
                            e.poll = poll;
                            e.storablePixels = storable;
                            e.imagePixels = image;
                            e.handOnBeforePoll = handOn;
                            e.loop = CodeLoop::Portable;
                            written.clear();
                            const bool ok = expandImageData(e);
                            const bool same =
                                ok == want.ok && written.size() >= want.pixels.size() &&
                                std::equal(want.pixels.begin(), want.pixels.end(),
                                           written.begin()) &&
                                (want.decoded > storable || written.size() == want.pixels.size());
                            ++checked;
                            if (!same) {
                                ++failed;
                                if (failed < 5)
                                    std::printf("differs: m %d seed %u clearAt %u end %d storable "
                                                "%u ok %d/%d sizes %zu/%zu\n",
                                                m, seed, clearAt, endCode, storable, ok, want.ok,
                                                written.size(), want.pixels.size());
                            }
                        }
                    }
                }
            }
        }
    }
    std::printf("%d expansions checked, %d differ\n", checked, failed);
    return failed != 0;
}
