// GIF fixtures for the tests: a small byte-exact GIF writer of our own, and
// giflib used both as a second encoder and as the independent decoder.
#include "support/gif_fixtures.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <utility>

namespace {

constexpr int MaxCodes = 4096;
constexpr int MaxCodeBits = 12;

void putWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Smallest n with 2^(n+1) >= entries: the size field of a colour table.
int tableSizeField(size_t entries) {
    int n = 0;
    while ((size_t{2} << n) < entries && n < 7) {
        ++n;
    }
    return n;
}

// The table padded with black to the power of two its size field names.
std::vector<uint8_t> paddedTable(const std::vector<uint8_t>& table) {
    size_t entries = table.size() / 3;
    std::vector<uint8_t> padded(table.begin(), table.begin() + static_cast<long>(entries * 3));
    padded.resize((size_t{2} << tableSizeField(entries)) * 3, 0);
    return padded;
}

// Rows in the order an interlaced image codes them: every 8th from 0, every
// 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> codedRowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            rows.push_back(y);
        }
        return rows;
    }
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < height; y += steps[pass]) {
            rows.push_back(y);
        }
    }
    return rows;
}

// The image's pixels in coded order; pixel vectors of another length than
// width x height are coded as they stand (for fixtures with too much or too
// little data).
std::vector<uint8_t> codedPixels(const GifImageDescription& image) {
    size_t expected = size_t{image.width} * image.height;
    if (!image.interlaced || image.pixels.size() != expected) {
        return image.pixels;
    }
    std::vector<uint8_t> coded;
    coded.reserve(expected);
    for (int y : codedRowOrder(image.height, true)) {
        auto row = image.pixels.begin() + static_cast<long>(size_t(y) * image.width);
        coded.insert(coded.end(), row, row + image.width);
    }
    return coded;
}

// Minimum code size for an image: the table's bits, at least 2, widened when a
// pixel would not fit.
uint8_t minCodeSizeFor(size_t tableEntries, const std::vector<uint8_t>& pixels) {
    int bits = tableEntries > 0 ? tableSizeField(tableEntries) + 1 : 1;
    int highest = pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end());
    while ((1 << bits) <= highest) {
        ++bits;
    }
    return static_cast<uint8_t>(std::max(bits, 2));
}

// Packs codes least significant bit first.
struct BitPacker {
    std::vector<uint8_t> bytes;
    uint32_t pending = 0;
    int pendingBits = 0;

    void put(int code, int width) {
        pending |= static_cast<uint32_t>(code) << pendingBits;
        pendingBits += width;
        while (pendingBits >= 8) {
            bytes.push_back(static_cast<uint8_t>(pending & 0xFF));
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    void flush() {
        if (pendingBits > 0) {
            bytes.push_back(static_cast<uint8_t>(pending & 0xFF));
        }
        pending = 0;
        pendingBits = 0;
    }
};

} // namespace

std::vector<uint8_t> lzwImageData(const std::vector<uint8_t>& pixels, uint8_t minCodeSize,
                                  int blockSize, bool clearWhenFull, bool endCode) {
    if (minCodeSize < 1 || minCodeSize > 11 || blockSize < 1 || blockSize > 255) {
        throw std::invalid_argument("lzwImageData: minCodeSize 1-11, blockSize 1-255");
    }
    const int clearCode = 1 << minCodeSize;
    BitPacker packer;

    // The encoder runs the decoder's width rule in step with it: the decoder
    // adds its entry one code later than the encoder (none for the code right
    // after a clear code), and widens once its next code reaches 2^width.
    int width = minCodeSize + 1;
    int decoderNext = clearCode + 2;
    bool afterClear = true;
    auto emit = [&](int code) {
        packer.put(code, width);
        if (code == clearCode) {
            width = minCodeSize + 1;
            decoderNext = clearCode + 2;
            afterClear = true;
            return;
        }
        if (!afterClear && decoderNext < MaxCodes) {
            ++decoderNext;
        }
        // Checked after the first code too: with a minimum code size of 1
        // the first table code already needs the wider codes.
        if (decoderNext >= (1 << width) && width < MaxCodeBits) {
            ++width;
        }
        afterClear = false;
    };

    std::map<std::pair<int, int>, int> strings;
    int encoderNext = clearCode + 2;
    emit(clearCode);
    if (!pixels.empty()) {
        int current = pixels[0];
        for (size_t i = 1; i < pixels.size(); ++i) {
            int next = pixels[i];
            auto found = strings.find({current, next});
            if (found != strings.end()) {
                current = found->second;
                continue;
            }
            emit(current);
            if (encoderNext < MaxCodes) {
                strings[{current, next}] = encoderNext++;
            } else if (clearWhenFull) {
                emit(clearCode);
                strings.clear();
                encoderNext = clearCode + 2;
            }
            current = next;
        }
        emit(current);
    }
    if (endCode) {
        emit(clearCode + 1);
    }
    packer.flush();

    std::vector<uint8_t> out;
    out.push_back(minCodeSize);
    for (size_t at = 0; at < packer.bytes.size(); at += static_cast<size_t>(blockSize)) {
        size_t size = std::min(packer.bytes.size() - at, static_cast<size_t>(blockSize));
        out.push_back(static_cast<uint8_t>(size));
        out.insert(out.end(), packer.bytes.begin() + static_cast<long>(at),
                   packer.bytes.begin() + static_cast<long>(at + size));
    }
    out.push_back(0);
    return out;
}

namespace {

// Codes of the given widths as image data in one sub-block.
std::vector<uint8_t> packedData(uint8_t minCodeSize,
                                const std::vector<std::pair<int, int>>& codes) {
    BitPacker packer;
    for (auto [code, width] : codes) {
        packer.put(code, width);
    }
    packer.flush();
    std::vector<uint8_t> out = packer.bytes;
    out.insert(out.begin(), {minCodeSize, static_cast<uint8_t>(packer.bytes.size())});
    out.push_back(0);
    return out;
}

} // namespace

std::vector<uint8_t> staleEntryImageData() {
    // after entry 7 is made (by 6) the codes are 4 bits wide
    return packedData(2, {{4, 3}, {7, 3}, {1, 3}, {6, 3}, {5, 4}});
}

std::vector<uint8_t> entrySevenImageData() {
    return packedData(2, {{4, 3}, {6, 3}, {2, 3}, {3, 3}, {5, 4}});
}

std::vector<uint8_t> encodeGif(const GifDescription& description) {
    std::vector<uint8_t> out;
    for (const char* at = description.gif89a ? "GIF89a" : "GIF87a"; *at != 0; ++at) {
        out.push_back(static_cast<uint8_t>(*at));
    }
    putWord(out, description.width);
    putWord(out, description.height);
    size_t globalEntries = description.globalTable.size() / 3;
    std::vector<uint8_t> global;
    uint8_t screenFlags = 0;
    if (globalEntries > 0) {
        global = paddedTable(description.globalTable);
        int n = tableSizeField(globalEntries);
        screenFlags = static_cast<uint8_t>(0x80 | (n << 4) | n);
    }
    out.push_back(screenFlags);
    out.push_back(description.backgroundIndex);
    out.push_back(0);
    out.insert(out.end(), global.begin(), global.end());

    for (const GifImageDescription& image : description.images) {
        out.push_back(0x2C);
        putWord(out, image.left);
        putWord(out, image.top);
        putWord(out, image.width);
        putWord(out, image.height);
        size_t localEntries = image.localTable.size() / 3;
        uint8_t imageFlags = image.interlaced ? 0x40 : 0x00;
        if (localEntries > 0) {
            imageFlags = static_cast<uint8_t>(imageFlags | 0x80 | tableSizeField(localEntries));
        }
        out.push_back(imageFlags);
        if (localEntries > 0) {
            std::vector<uint8_t> local = paddedTable(image.localTable);
            out.insert(out.end(), local.begin(), local.end());
        }
        size_t entries = localEntries > 0 ? localEntries : (globalEntries > 0 ? globalEntries : 2);
        std::vector<uint8_t> coded = codedPixels(image);
        std::vector<uint8_t> data =
            !image.imageData.empty()
                ? image.imageData
                : lzwImageData(coded, minCodeSizeFor(entries, coded), 255, true, image.endCode);
        out.insert(out.end(), data.begin(), data.end());
    }
    if (description.trailer) {
        out.push_back(0x3B);
    }
    return out;
}

namespace {

ColorMapObject* makeColourMap(const std::vector<uint8_t>& table) {
    std::vector<uint8_t> padded = paddedTable(table);
    int entries = static_cast<int>(padded.size() / 3);
    std::vector<GifColorType> colours(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        colours[size_t(i)] = {padded[size_t(i) * 3], padded[size_t(i) * 3 + 1],
                              padded[size_t(i) * 3 + 2]};
    }
    return GifMakeMapObject(entries, colours.data());
}

int appendOutput(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

struct MemoryInput {
    const std::vector<uint8_t>* bytes = nullptr;
    size_t at = 0;
};

int readInput(GifFileType* gif, GifByteType* destination, int count) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    size_t left = input->bytes->size() - input->at;
    size_t taken = std::min(left, static_cast<size_t>(count));
    std::memcpy(destination, input->bytes->data() + input->at, taken);
    input->at += taken;
    return static_cast<int>(taken);
}

std::vector<uint8_t> flatTable(const ColorMapObject* map) {
    std::vector<uint8_t> table;
    if (map == nullptr) {
        return table;
    }
    for (int i = 0; i < map->ColorCount; ++i) {
        table.push_back(map->Colors[i].Red);
        table.push_back(map->Colors[i].Green);
        table.push_back(map->Colors[i].Blue);
    }
    return table;
}

} // namespace

std::vector<uint8_t> encodeWithGiflib(const GifDescription& description) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendOutput, &error);
    if (gif == nullptr) {
        throw std::runtime_error("EGifOpen failed");
    }
    EGifSetGifVersion(gif, description.gif89a);
    ColorMapObject* global =
        description.globalTable.empty() ? nullptr : makeColourMap(description.globalTable);
    int resolution = global != nullptr ? global->BitsPerPixel : 1;
    bool ok = EGifPutScreenDesc(gif, description.width, description.height, resolution,
                                description.backgroundIndex, global) == GIF_OK;
    GifFreeMapObject(global);
    for (const GifImageDescription& image : description.images) {
        if (!ok) {
            break;
        }
        ColorMapObject* local =
            image.localTable.empty() ? nullptr : makeColourMap(image.localTable);
        if (local == nullptr && gif->Image.ColorMap != nullptr) {
            // giflib drops the previous image's local map here without freeing it.
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        ok = EGifPutImageDesc(gif, image.left, image.top, image.width, image.height,
                              image.interlaced, local) == GIF_OK;
        GifFreeMapObject(local);
        // giflib codes lines in the order they are put: interlaced order is ours to give.
        std::vector<uint8_t> coded = codedPixels(image);
        for (size_t at = 0; ok && at < coded.size(); at += image.width) {
            ok = EGifPutLine(gif, coded.data() + at, image.width) == GIF_OK;
        }
    }
    // giflib always writes the trailer; a description without one has it cut off.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) {
        throw std::runtime_error(
            "giflib could not encode the picture (every image needs a colour table)");
    }
    if (!description.trailer && !out.empty() && out.back() == 0x3B) {
        out.pop_back();
    }
    return out;
}

GiflibPicture decodeWithGiflib(const std::vector<uint8_t>& bytes) {
    GiflibPicture picture;
    MemoryInput input{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, readInput, &error);
    if (gif == nullptr) {
        return picture;
    }
    // DGifSlurp puts interlaced rows in display order.
    picture.ok = DGifSlurp(gif) == GIF_OK;
    picture.width = static_cast<uint16_t>(gif->SWidth);
    picture.height = static_cast<uint16_t>(gif->SHeight);
    picture.backgroundIndex = static_cast<uint8_t>(gif->SBackGroundColor);
    picture.globalTable = flatTable(gif->SColorMap);
    for (int i = 0; picture.ok && i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        GiflibImage image;
        image.left = static_cast<uint16_t>(saved.ImageDesc.Left);
        image.top = static_cast<uint16_t>(saved.ImageDesc.Top);
        image.width = static_cast<uint16_t>(saved.ImageDesc.Width);
        image.height = static_cast<uint16_t>(saved.ImageDesc.Height);
        image.interlaced = saved.ImageDesc.Interlace;
        image.localTable = flatTable(saved.ImageDesc.ColorMap);
        size_t count = size_t(image.width) * image.height;
        image.pixels.assign(saved.RasterBits, saved.RasterBits + count);
        picture.images.push_back(std::move(image));
    }
    DGifCloseFile(gif, &error);
    return picture;
}

std::vector<uint8_t> solidPicture(Rgb colour) {
    GifDescription description;
    description.width = 400;
    description.height = 100;
    description.globalTable = {colour.red, colour.green, colour.blue, 0, 0, 0};
    GifImageDescription image;
    image.width = description.width;
    image.height = description.height;
    image.pixels.assign(size_t{description.width} * description.height, 0);
    description.images.push_back(image);
    return encodeGif(description);
}

void writeFileBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::vector<uint8_t> readFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

namespace {

const uint8_t EgaColours[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                   {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                   {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                   {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

} // namespace

GifDescription bandedPicture(uint16_t width, uint16_t height, int bandLines) {
    GifDescription gif;
    gif.width = width;
    gif.height = height;
    for (const auto& colour : EgaColours)
        gif.globalTable.insert(gif.globalTable.end(), colour, colour + 3);
    GifImageDescription image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back(
                static_cast<uint8_t>((x + y) % 64 < 4 ? 15 : (y / bandLines) % 15));
    gif.images.push_back(image);
    return gif;
}
