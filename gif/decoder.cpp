// The decode driver: walks a GIF file's blocks from the header to the
// trailer, has the colour tables mapped, prepares each image's output and has
// its data expanded. Every failure ends the decode at once with one fixed text.
#include "gif/decoder.h"

#include "colour/palette_mapping.h"
#include "gif/gif_blocks.h"
#include "gif/input_reader.h"
#include "gif/lzw.h"
#include "raster/image_output.h"

DecoderState decoderState;

namespace {

enum DecodeMessage : uint8_t {
    NotAGifFile,
    EarlyEndOfFile,
    ErrorReadingImageHead,
    ErrorReadingExtensionBlock,
    ErrorExpandingData,
};

// The texts as the program shows them. The leading '+' says that nothing of
// the picture has been drawn yet; it is dropped once an image has reached the
// decompressor. (An expansion fails only after that, so its '+' never shows.)
constexpr const char* DecodeMessages[] = {
    NotAGifFileText,
    "+Early End of File",
    "+Error Reading Image Head",
    "+Error Reading Extension Block",
    "+Error Expanding Data",
};

// where the byte met goes in decoderState.badSeparatorText
constexpr int BadSeparatorPlaceholder = 25;

DecodeResult failWith(DecodeMessage message) {
    const char* text = DecodeMessages[message];
    return decoderState.pictureStarted ? text + 1 : text;
}

DecodeResult badSeparator(uint16_t byte) {
    char* const text = decoderState.badSeparatorText;
    text[BadSeparatorPlaceholder] = static_cast<char>(byte);
    return text;
}

// The pixels the image has, and those a writer can store before it drops
// every further one: a non-interlaced image goes on below its last line (excess
// data fill the lines below it) down to the last logical line; an interlaced
// one ends with its fourth pass.
void tellImageExtent(const ImageDescriptor& image, ImageExpansion& expansion) {
    const uint32_t width = image.imageWidth;
    const uint32_t top = image.imageTop;
    const uint32_t lines = outputGeometry.logicalLines;
    expansion.imagePixels = width * image.imageHeight;
    if (top >= lines) {
        expansion.storablePixels = 0;
    } else if ((image.imageFlags & InterlacedImage) != 0) {
        expansion.storablePixels = expansion.imagePixels;
    } else {
        expansion.storablePixels = width * (lines - top);
    }
}

// Sub-blocks may follow the end code before the terminator; every GIF reader
// passes over them, and the file's next block comes after the terminator,
// however far the code buffer's last refill happened to read.
void passRestOfImageData() {
    const LzwState& s = lzwState;
    if (s.dataEnded || (s.blockLeft != 0 && !skipBytes(s.blockLeft))) {
        return;
    }
    // A file that ends first fails at the next block, as one cut there would.
    for (uint16_t size = 0; nextByte(size) && size != 0;) {
        if (!skipBytes(size)) {
            return;
        }
    }
}

} // namespace

DecodeResult decodePicture(DosHandle handle, uint8_t flags, DecodePoll poll) {
    DecoderState& d = decoderState;
    attachInput(handle);
    d.decodeFlags = flags;
    registersUsed = 0;
    d.pictureStarted = false;
    // Nothing of an earlier picture decides what this one's images clear.
    forgetEarlierImages();

    uint16_t globalCount = 0;
    if (!readScreenHeader(globalCount)) {
        return failWith(NotAGifFile);
    }
    // A small screen decoded into the buffer is dithered: the same test that
    // gives the buffer its 2 x 2 blocks, made once for every table of the file.
    const bool dithered = (flags & ToBuffer) != 0 && doublesPixels(screenDescriptor.screenWidth,
                                                                   screenDescriptor.screenHeight);
    mapColourTable(GlobalColourTable, globalCount, dithered);
    placeBackgroundColour(screenDescriptor.backgroundIndex, globalCount, dithered);
    // Set while the ColourIndexMap holds a local table's mapping, so that a
    // later image without a local table gets the global colours back.
    bool localTableMapped = false;

    for (;;) {
        uint16_t introducer = 0;
        if (!nextByte(introducer)) {
            return failWith(EarlyEndOfFile);
        }
        switch (introducer) {
        case GifTrailer:
            return nullptr;
        case ImageSeparator: {
            uint16_t localCount = 0;
            if (!readImageHeader(localCount)) {
                return failWith(ErrorReadingImageHead);
            }
            if (localCount != 0) {
                mapColourTable(LocalColourTable, localCount, dithered);
                localTableMapped = true;
            } else if (localTableMapped) {
                mapColourTable(GlobalColourTable, globalCount, dithered);
                localTableMapped = false;
            }
            const ImageDescriptor& image = imageDescriptor;
            prepareImageOutput(screenDescriptor.screenWidth, screenDescriptor.screenHeight,
                               image.imageLeft, image.imageWidth, image.imageTop, image.imageHeight,
                               (image.imageFlags & InterlacedImage) != 0, d.decodeFlags);
            d.decodeFlags = static_cast<uint8_t>((d.decodeFlags | LaterImage) & ~ForceMode);
            if ((d.decodeFlags & ToBuffer) == 0) {
                setPaletteRegisters();
                enableSetReset();
            }
            ImageExpansion& expansion = d.image;
            expansion.writer = currentRunWriter;
            expansion.poll = poll;
            tellImageExtent(image, expansion);
            expansion.handOnBeforePoll = (d.decodeFlags & ToBuffer) == 0;
            expansion.loop = fastestCodeLoop();
            bool expanded = expandImageData(expansion);
            if (expanded) {
                passRestOfImageData();
            }
            // The buffer's clear ends with the image's data, however they ended.
            finishImageOutput();
            d.pictureStarted = true;
            if (!expanded) {
                return failWith(ErrorExpandingData);
            }
            break;
        }
        case ExtensionIntroducer:
            if (!skipExtension()) {
                return failWith(ErrorReadingExtensionBlock);
            }
            break;
        default:
            return badSeparator(introducer);
        }
    }
}
