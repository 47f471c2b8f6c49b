// Writes the fuzzers' seed corpus: small GIFs of every feature the decoder
// handles, well-formed and cut short, so the fuzzer starts from real structure.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/gif_fixtures.h"

namespace {

std::vector<uint8_t> ramp(int entries) {
    std::vector<uint8_t> table;
    for (int i = 0; i < entries; ++i) {
        table.push_back(static_cast<uint8_t>(i * 255 / (entries - 1)));
        table.push_back(static_cast<uint8_t>(255 - i * 255 / (entries - 1)));
        table.push_back(static_cast<uint8_t>((i * 97) & 0xFF));
    }
    return table;
}

GifImageDescription image(uint16_t left, uint16_t top, uint16_t width, uint16_t height, int colours,
                          bool interlaced) {
    GifImageDescription description;
    description.left = left;
    description.top = top;
    description.width = width;
    description.height = height;
    description.interlaced = interlaced;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            description.pixels.push_back(static_cast<uint8_t>((x / 3 + y * 7 + x * y) % colours));
        }
    }
    return description;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: fuzz_seeds GIF_DIR PATH_DIR [SLIDE_DIR [LZW_DIR]]\n");
        return 2;
    }
    std::filesystem::path gifs(argv[1]);
    std::filesystem::path paths(argv[2]);
    std::filesystem::create_directories(gifs);
    std::filesystem::create_directories(paths);

    std::vector<std::pair<std::string, GifDescription>> cases;
    GifDescription plain;
    plain.width = 32;
    plain.height = 20;
    plain.globalTable = ramp(16);
    plain.images.push_back(image(0, 0, 32, 20, 16, false));
    cases.emplace_back("plain", plain);

    GifDescription interlaced = plain;
    interlaced.images[0] = image(0, 0, 32, 20, 16, true);
    cases.emplace_back("interlaced", interlaced);

    GifDescription twoColours;
    twoColours.width = 9;
    twoColours.height = 3;
    twoColours.images.push_back(image(0, 0, 9, 3, 2, false));
    cases.emplace_back("no-global-table", twoColours);

    GifDescription layered;
    layered.width = 40;
    layered.height = 30;
    layered.gif89a = true;
    layered.globalTable = ramp(4);
    layered.backgroundIndex = 2;
    layered.images.push_back(image(0, 0, 40, 30, 4, false));
    GifImageDescription local = image(5, 6, 12, 9, 256, true);
    local.localTable = ramp(256);
    layered.images.push_back(local);
    layered.images.push_back(image(30, 25, 20, 10, 4, false));
    cases.emplace_back("layered", layered);

    GifDescription tall;
    tall.width = 8;
    tall.height = 600;
    tall.globalTable = ramp(256);
    tall.images.push_back(image(0, 0, 8, 600, 256, false));
    cases.emplace_back("tall", tall);

    GifDescription untrailed = plain;
    untrailed.trailer = false;
    cases.emplace_back("no-trailer", untrailed);

    for (const auto& [name, description] : cases) {
        std::vector<uint8_t> bytes = encodeGif(description);
        writeFileBytes(gifs / (name + ".gif"), bytes);
        bytes.resize(bytes.size() * 2 / 3);
        writeFileBytes(gifs / (name + "-cut.gif"), bytes);
    }
    for (const char* typed :
         {"", "A", "a.gif", "*.*", "gif\\", "C:", "C:\\gif\\*.g?f", "HO5A5F~1\\LOB504~1.GIF",
          "..\\..\\etc", "x.", "@show", "C:/Holiday Pictures/sub.dir", "????????.???"}) {
        std::ofstream(paths / ("seed" + std::to_string(std::hash<std::string>{}(typed)))) << typed;
    }
    if (argc >= 4) {
        std::filesystem::path slides(argv[3]);
        std::filesystem::create_directories(slides);
        const char* const shows[] = {
            "A\r\n-d3\r\ngif\\\r\n-d-1\r\n*.gif\r\n",
            "a.gif, b.gif\n-d 5\n-D5\n-Q\n-\n-q\n",
            "C:\\gif\\*.g?f\nHO5A5F~1\\\n\"Holiday Pictures\"\n..\\..\\x\n-d99999\n",
            "\t  ,\n\n\r\n-x\n-e\n@show\nC:\nx.\n????????.???\n",
            "0123456789012345678901234567890123456789012345678901234567890123456789"
            "0123456789012345678901234567890123456789\nA\n",
        };
        int number = 0;
        for (const char* show : shows) {
            std::ofstream(slides / ("show" + std::to_string(number++) + ".sld")) << show;
        }
    }
    if (argc == 5) {
        // Image data alone for the LZW target, its choice byte first: every
        // code width, short and long strings, and no end code.
        std::filesystem::path lzw(argv[4]);
        std::filesystem::create_directories(lzw);
        for (uint8_t minCodeSize = 1; minCodeSize <= 11; ++minCodeSize) {
            std::vector<uint8_t> pixels;
            for (uint32_t i = 0; i < 3000; ++i) {
                pixels.push_back(
                    uint8_t((i % 7 < 3 ? i / 50 : i * 13) % (1u << std::min<int>(minCodeSize, 8))));
            }
            for (bool endCode : {true, false}) {
                std::vector<uint8_t> bytes{uint8_t(endCode ? 0x00 : 0x10)};
                const std::vector<uint8_t> data =
                    lzwImageData(pixels, minCodeSize, 255, true, endCode);
                bytes.insert(bytes.end(), data.begin(), data.end());
                writeFileBytes(
                    lzw / ("data" + std::to_string(minCodeSize) + (endCode ? "" : "-endless")),
                    bytes);
            }
        }
    }
    return 0;
}
