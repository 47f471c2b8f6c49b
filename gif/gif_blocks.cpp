// The fixed-size blocks of a GIF file: header, screen descriptor, image
// descriptor, colour tables, and extension blocks passed over unread.
#include "gif/gif_blocks.h"

#include <cstring>

#include "gif/input_reader.h"
#include "platform/system_services.h"

ScreenDescriptor screenDescriptor;
ImageDescriptor imageDescriptor;
uint8_t GlobalColourTable[768];
uint8_t LocalColourTable[768];

namespace {

constexpr uint16_t HeaderBytes = 6;
constexpr uint16_t ScreenDescriptorBytes = 7;
constexpr uint16_t ImageDescriptorBytes = 9;

uint16_t littleEndianWord(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint16_t tableEntries(uint8_t flags) {
    return static_cast<uint16_t>(2u << (flags & TableSizeBits));
}

} // namespace

bool readScreenHeader(uint16_t& count) {
    uint8_t header[HeaderBytes];
    if (!readBytes(header, HeaderBytes)) {
        return false;
    }
    // The version bytes are not examined: 87a, 89a and anything else pass.
    if (asciiUpperCase(header[0]) != 'G' || asciiUpperCase(header[1]) != 'I' ||
        asciiUpperCase(header[2]) != 'F') {
        return false;
    }
    uint8_t screen[ScreenDescriptorBytes];
    if (!readBytes(screen, ScreenDescriptorBytes)) {
        return false;
    }
    screenDescriptor.screenWidth = littleEndianWord(screen);
    screenDescriptor.screenHeight = littleEndianWord(screen + 2);
    screenDescriptor.screenFlags = screen[4];
    screenDescriptor.backgroundIndex = screen[5];
    screenDescriptor.aspectRatio = screen[6];
    count = tableEntries(screenDescriptor.screenFlags);
    if ((screenDescriptor.screenFlags & ColourTablePresent) != 0) {
        return readBytes(GlobalColourTable, static_cast<uint16_t>(3 * count));
    }
    // Without a global table: black, then white for every other index.
    std::memset(GlobalColourTable, 0, 3);
    std::memset(GlobalColourTable + 3, 0xFF, sizeof GlobalColourTable - 3);
    return true;
}

bool readImageHeader(uint16_t& count) {
    uint8_t descriptor[ImageDescriptorBytes];
    if (!readBytes(descriptor, ImageDescriptorBytes)) {
        return false;
    }
    imageDescriptor.imageLeft = littleEndianWord(descriptor);
    imageDescriptor.imageTop = littleEndianWord(descriptor + 2);
    imageDescriptor.imageWidth = littleEndianWord(descriptor + 4);
    imageDescriptor.imageHeight = littleEndianWord(descriptor + 6);
    imageDescriptor.imageFlags = descriptor[8];
    count = 0;
    if ((imageDescriptor.imageFlags & ColourTablePresent) == 0) {
        return true;
    }
    count = tableEntries(imageDescriptor.imageFlags);
    return readBytes(LocalColourTable, static_cast<uint16_t>(3 * count));
}

bool skipExtension() {
    // Every extension (graphic control, comment, plain text, application) is
    // passed over: the label, then sub-blocks up to the zero size byte.
    uint16_t value = 0;
    if (!nextByte(value)) {
        return false;
    }
    for (;;) {
        if (!nextByte(value)) {
            return false;
        }
        if (value == 0) {
            return true;
        }
        if (!skipBytes(value)) {
            return false;
        }
    }
}
