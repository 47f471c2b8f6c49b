// PNG writing through libpng.
#include "host/png_writer.h"

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <numeric>
#include <png.h>

void setScreenAspect(RgbPicture& picture, int lines) {
    const int across = 640 * 3;
    const int down = lines * 4;
    const int common = std::gcd(across, down);
    picture.pixelsPerUnitX = static_cast<uint32_t>(across / common);
    picture.pixelsPerUnitY = static_cast<uint32_t>(down / common);
}

RgbPicture framePicture(const DisplayFrame& frame) {
    RgbPicture picture;
    picture.width = frame.width;
    picture.height = frame.height;
    picture.rgb.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 3);
    for (size_t i = 0; i < picture.rgb.size() / 3; ++i) {
        const uint32_t rgb = egaToRgb(frame.pixels[i]);
        picture.rgb[i * 3] = static_cast<uint8_t>(rgb >> 16);
        picture.rgb[i * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
        picture.rgb[i * 3 + 2] = static_cast<uint8_t>(rgb);
    }
    setScreenAspect(picture, frame.height);
    return picture;
}

bool writeRgbPng(std::FILE* file, const RgbPicture& picture, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        error = "libpng could not write it";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, picture.pixelsPerUnitX, picture.pixelsPerUnitY, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.rgb.data() + static_cast<size_t>(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool writeFramePng(const std::string& path, const DisplayFrame& frame, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bool written = writeRgbPng(file, framePicture(frame), error);
    if (std::fclose(file) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    return written;
}
