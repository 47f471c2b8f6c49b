// Terminal pictures of the emulated screen. A sixel band is six pixel rows:
// "#3" picks register 3, each following character 3Fh + bits says which of the
// six pixels of one column take it (bit 0 the top one), "!12~" repeats "~" 12
// times, "$" goes back to the band's left edge for the next colour and "-"
// starts the next band. kitty takes a PNG in base64, 4,096 bytes a command.
#include "host/terminal_pictures.h"

#include <png.h>

#include <algorithm>
#include <array>

#include "host/screen_view.h"

namespace {

constexpr int AreaColumns = ScreenColumns;
constexpr int AreaRows = ScreenRows;
constexpr int SixelBand = 6;
constexpr int NoRegister = -1;
constexpr size_t KittyChunk = 4096;
constexpr char32_t UpperHalfBlock = U'\u2580';

void appendNumber(std::string& out, int value) {
    out += std::to_string(value);
}

// One run of a sixel character: "!n" once the repeat is shorter than the run.
void appendSixelRun(std::string& out, char sixel, int count) {
    if (count > 3) {
        out += '!';
        appendNumber(out, count);
        out += sixel;
    } else {
        out.append(static_cast<size_t>(count), sixel);
    }
}

// An EGA level (0, 85, 170, 255) as the percentage a sixel colour takes.
int percentOf(uint32_t level) {
    return static_cast<int>((level * 100 + 127) / 255);
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void pngFlush(png_structp) {}

constexpr char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const uint32_t word = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
                              static_cast<uint8_t>(bytes[at + 2]);
        out += Base64Digits[word >> 18];
        out += Base64Digits[word >> 12 & 63];
        out += Base64Digits[word >> 6 & 63];
        out += Base64Digits[word & 63];
    }
    const size_t left = bytes.size() - at;
    if (left > 0) {
        uint32_t word = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 16;
        if (left == 2)
            word |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
        out += Base64Digits[word >> 18];
        out += Base64Digits[word >> 12 & 63];
        out += left == 2 ? Base64Digits[word >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

void appendCommand(const std::string& command, bool tmux, std::string& out) {
    if (tmux)
        appendTmuxPassthrough(command, out);
    else
        out += command;
}

} // namespace

PictureArea pictureArea(int cellWidth, int cellHeight, bool cellAligned, int rows) {
    PictureArea area;
    area.cellWidth = std::max(1, cellWidth);
    area.cellHeight = std::max(1, cellHeight);
    const ScreenView view = screenView(AreaColumns * area.cellWidth,
                                       std::clamp(rows, 1, AreaRows) * area.cellHeight, 640, 480);
    area.width = view.width;
    area.height = view.height;
    area.column = view.left / area.cellWidth;
    area.row = view.top / area.cellHeight;
    area.offsetX = view.left % area.cellWidth;
    area.offsetY = view.top % area.cellHeight;
    if (cellAligned) {
        area.offsetX = 0;
        area.offsetY = 0;
    }
    return area;
}

void scaleFrame(const DisplayFrame& frame, int width, int height, std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::vector<int> fromColumn(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        fromColumn[static_cast<size_t>(x)] = x * frame.width / width;
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = frame.pixels.data() + (y * frame.height / height) * frame.width;
        uint8_t* to = out.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        if (width == frame.width) {
            std::copy(from, from + width, to);
            continue;
        }
        for (int x = 0; x < width; ++x)
            to[x] = from[fromColumn[static_cast<size_t>(x)]];
    }
}

void appendSixel(const std::vector<uint8_t>& ega, int width, int firstRow, int endRow,
                 std::string& out) {
    // Registers in the order the colours first appear; pixels outside the
    // bands are left as they are (P2 = 1), the raster 1:1.
    std::array<int, 64> registerOf;
    registerOf.fill(NoRegister);
    std::array<uint8_t, 64> colourOf = {};
    int registers = 0;
    for (int y = firstRow; y < endRow; ++y) {
        const uint8_t* row = ega.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const uint8_t colour = row[x] & 0x3F;
            if (registerOf[colour] == NoRegister) {
                colourOf[static_cast<size_t>(registers)] = colour;
                registerOf[colour] = registers++;
            }
        }
    }
    out += "\x1bP0;1;0q\"1;1;";
    appendNumber(out, width);
    out += ';';
    appendNumber(out, endRow - firstRow);
    for (int r = 0; r < registers; ++r) {
        const uint32_t rgb = egaToRgb(colourOf[static_cast<size_t>(r)]);
        out += '#';
        appendNumber(out, r);
        out += ";2;";
        appendNumber(out, percentOf(rgb >> 16 & 0xFF));
        out += ';';
        appendNumber(out, percentOf(rgb >> 8 & 0xFF));
        out += ';';
        appendNumber(out, percentOf(rgb & 0xFF));
    }
    std::vector<uint8_t> bits(static_cast<size_t>(width) * static_cast<size_t>(registers));
    std::vector<bool> used(static_cast<size_t>(registers));
    for (int band = firstRow; band < endRow; band += SixelBand) {
        std::fill(bits.begin(), bits.end(), 0);
        std::fill(used.begin(), used.end(), false);
        const int lines = std::min(SixelBand, endRow - band);
        for (int line = 0; line < lines; ++line) {
            const uint8_t* row =
                ega.data() + static_cast<size_t>(band + line) * static_cast<size_t>(width);
            for (int x = 0; x < width; ++x) {
                const auto r = static_cast<size_t>(registerOf[row[x] & 0x3F]);
                bits[r * static_cast<size_t>(width) + static_cast<size_t>(x)] |=
                    static_cast<uint8_t>(1 << line);
                used[r] = true;
            }
        }
        bool firstColour = true;
        for (int r = 0; r < registers; ++r) {
            if (!used[static_cast<size_t>(r)])
                continue;
            if (!firstColour)
                out += '$';
            firstColour = false;
            out += '#';
            appendNumber(out, r);
            const uint8_t* line = bits.data() + static_cast<size_t>(r) * static_cast<size_t>(width);
            // trailing empty columns are left out: nothing to paint there
            int end = width;
            while (end > 0 && line[end - 1] == 0)
                --end;
            int x = 0;
            while (x < end) {
                int run = 1;
                while (x + run < end && line[x + run] == line[x])
                    ++run;
                appendSixelRun(out, static_cast<char>(0x3F + line[x]), run);
                x += run;
            }
        }
        if (band + SixelBand < endRow)
            out += '-';
    }
    out += "\x1b\\";
}

namespace {

// The rows already packed two pixels a byte, written by libpng; apart from
// the rest so that nothing of it lives across libpng's longjmp.
bool writePackedPng(const std::vector<png_byte>& packed, size_t stride, int width, int height,
                    const png_color* entries, int count, std::string& png) {
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer == nullptr ? nullptr : png_create_info_struct(writer);
    if (info == nullptr || setjmp(png_jmpbuf(writer)) != 0) {
        png_destroy_write_struct(&writer, &info);
        return false;
    }
    png_set_write_fn(writer, &png, pngWrite, pngFlush);
    // A picture a frame: speed counts more than the last few per cent.
    png_set_compression_level(writer, 1);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(writer, info, entries, count);
    png_write_info(writer, info);
    for (int y = 0; y < height; ++y)
        png_write_row(writer, packed.data() + static_cast<size_t>(y) * stride);
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return true;
}

} // namespace

bool encodePalettePng(const std::vector<uint8_t>& ega, int width, int height, std::string& png) {
    png.clear();
    std::array<int, 64> entryOf;
    entryOf.fill(NoRegister);
    std::array<png_color, 16> entries = {};
    int count = 0;
    for (const uint8_t pixel : ega) {
        const uint8_t colour = pixel & 0x3F;
        if (entryOf[colour] != NoRegister)
            continue;
        if (count == 16)
            return false;
        const uint32_t rgb = egaToRgb(colour);
        entries[static_cast<size_t>(count)] = {static_cast<png_byte>(rgb >> 16),
                                               static_cast<png_byte>(rgb >> 8),
                                               static_cast<png_byte>(rgb)};
        entryOf[colour] = count++;
    }
    const size_t stride = static_cast<size_t>(width + 1) / 2;
    std::vector<png_byte> packed(stride * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = ega.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        png_byte* row = packed.data() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const auto entry = static_cast<png_byte>(entryOf[from[x] & 0x3F]);
            row[x / 2] |= static_cast<png_byte>((x & 1) == 0 ? entry << 4 : entry);
        }
    }
    if (!writePackedPng(packed, stride, width, height, entries.data(), std::max(1, count), png)) {
        png.clear();
        return false;
    }
    return true;
}

void appendTmuxPassthrough(const std::string& sequence, std::string& out) {
    out += "\x1bPtmux;";
    for (const char c : sequence) {
        if (c == '\x1b')
            out += '\x1b';
        out += c;
    }
    out += "\x1b\\";
}

void appendKittyImage(const std::string& png, int id, int offsetX, int offsetY, bool tmux,
                      const std::string& lead, std::string& out) {
    const std::string data = base64(png);
    size_t at = 0;
    bool first = true;
    do {
        const size_t length = std::min(KittyChunk, data.size() - at);
        const bool last = at + length >= data.size();
        // kitty places the image where the cursor is when the last chunk
        // comes: the move goes with every chunk
        std::string command = lead + "\x1b_G";
        if (first) {
            // q=2: no answers, which would come back as input
            command += "a=T,f=100,q=2,C=1,i=" + std::to_string(id) + ",p=1";
            if (offsetX > 0)
                command += ",X=" + std::to_string(offsetX);
            if (offsetY > 0)
                command += ",Y=" + std::to_string(offsetY);
            command += ',';
        }
        command += last ? "m=0;" : "m=1;";
        command.append(data, at, length);
        command += "\x1b\\";
        appendCommand(command, tmux, out);
        at += length;
        first = false;
    } while (at < data.size());
}

void appendKittyDelete(int id, bool tmux, std::string& out) {
    appendCommand("\x1b_Ga=d,d=I,q=2,i=" + std::to_string(id) + "\x1b\\", tmux, out);
}

void blockCells(const DisplayFrame& frame, int cellWidth, int cellHeight, CellGrid& grid) {
    const PictureArea area = pictureArea(cellWidth, cellHeight, false);
    // the picture in cells, two pixel rows a cell
    const int columns =
        std::clamp((area.width + area.cellWidth / 2) / area.cellWidth, 1, AreaColumns);
    const int halfRows =
        std::clamp((area.height * 2 + area.cellHeight / 2) / area.cellHeight, 2, AreaRows * 2);
    const int rows = (halfRows + 1) / 2;
    const int left = (AreaColumns - columns) / 2;
    const int top = (AreaRows - rows) / 2;
    grid.fill(TerminalCell{U' ', 0, 0, false});
    std::array<uint32_t, 64> rgbOf = {};
    for (size_t colour = 0; colour < rgbOf.size(); ++colour)
        rgbOf[colour] = egaToRgb(static_cast<uint8_t>(colour));
    // the average colour of the frame pixels under one half cell
    auto average = [&](int column, int half) {
        const int x0 = column * frame.width / columns;
        const int x1 = std::max(x0 + 1, (column + 1) * frame.width / columns);
        const int y0 = half * frame.height / halfRows;
        const int y1 = std::max(y0 + 1, (half + 1) * frame.height / halfRows);
        uint32_t sum[3] = {0, 0, 0};
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = frame.pixels.data() + y * frame.width;
            for (int x = x0; x < x1; ++x) {
                const uint32_t rgb = rgbOf[row[x] & 0x3F];
                sum[0] += rgb >> 16 & 0xFF;
                sum[1] += rgb >> 8 & 0xFF;
                sum[2] += rgb & 0xFF;
            }
        }
        const auto count = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
        return (sum[0] + count / 2) / count << 16 | (sum[1] + count / 2) / count << 8 |
               (sum[2] + count / 2) / count;
    };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            TerminalCell& cell =
                grid[static_cast<size_t>((top + row) * AreaColumns + left + column)];
            cell.glyph = UpperHalfBlock;
            cell.foreground = average(column, row * 2);
            cell.background = row * 2 + 1 < halfRows ? average(column, row * 2 + 1) : 0;
        }
    }
}
