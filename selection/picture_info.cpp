// The F9 line: signature, screen size and colours from a GIF file's header.
#include "selection/picture_info.h"

#include <cstring>

#include "platform/system_services.h"
#include "selection/catalogue.h"
#include "selection/list_screen.h"
#include "selection/number_format.h"

namespace {

constexpr const char* Template = "GIF87a 9999x999  32 of abcd colors";
constexpr int LineLength = 34;
// Shown when the header cannot be read: the file vanished or is too short.
constexpr char Unreadable[] = "Cannot read GIF header            ";
constexpr int InfoColumn = 40;
constexpr int InfoRow = 24;
constexpr uint8_t InfoAttribute = 0x07;

// Signature and version, then the logical screen descriptor's width, height
// and packed byte.
constexpr uint16_t HeaderLength = 11;
constexpr int WidthOffset = 6;
constexpr int HeightOffset = 8;
constexpr int PackedOffset = 10;
constexpr int SignatureLength = 6;
constexpr int WidthColumn = 7;
constexpr int HeightColumn = 12;
constexpr int TableColumn = 16;
constexpr int ResolutionColumn = 23;
constexpr uint8_t TableSizeMask = 0x07;
constexpr int ResolutionShift = 4;
constexpr uint8_t ResolutionMask = 0x07;

// Colours the encoding machine could show, by the colour-resolution field.
constexpr const char* ResolutionNames[8] = {" 8 ",  " 64 ", "512 ", "4096",
                                            "32k ", "256k", " 2m ", "16m "};

static_assert(sizeof Unreadable - 1 == LineLength);

// The whole header or nothing: a short read is tried again until the file ends.
bool readHeader(const char* path, uint8_t* header) {
    DosHandle handle = openFile(path);
    if (handle == NoHandle)
        return false;
    uint16_t filled = 0;
    while (filled < HeaderLength) {
        int32_t got =
            readFile(handle, header + filled, static_cast<uint16_t>(HeaderLength - filled));
        if (got <= 0)
            break;
        filled = static_cast<uint16_t>(filled + got);
    }
    closeFile(handle);
    return filled == HeaderLength;
}

} // namespace

void showPictureInfo() {
    uint8_t header[HeaderLength] = {};
    if (!readHeader(entryPath(cursorIndex), header)) {
        putTextAt(Unreadable, InfoAttribute, InfoColumn, InfoRow);
        return;
    }
    char line[LineLength + 1];
    std::memcpy(line, Template, LineLength + 1);
    std::memcpy(line, header, SignatureLength);
    // A NUL among the signature bytes would cut the line short.
    for (int i = 0; i < SignatureLength; ++i)
        if (line[i] == '\0')
            line[i] = ' ';
    uint32_t width = header[WidthOffset] | static_cast<uint32_t>(header[WidthOffset + 1]) << 8;
    uint32_t height = header[HeightOffset] | static_cast<uint32_t>(header[HeightOffset + 1]) << 8;
    uint8_t packed = header[PackedOffset];
    formatNumber(width, line + WidthColumn, 4, ' ');
    formatNumber(height, line + HeightColumn, 3, ' ');
    formatNumber(2U << (packed & TableSizeMask), line + TableColumn, 3, ' ');
    const char* name = ResolutionNames[(packed >> ResolutionShift) & ResolutionMask];
    // Left-aligned: the three-character " 8 " is padded with one blank.
    size_t nameLength = std::strlen(name);
    std::memset(line + ResolutionColumn, ' ', 4);
    std::memcpy(line + ResolutionColumn, name, nameLength);
    putTextAt(line, InfoAttribute, InfoColumn, InfoRow);
}
