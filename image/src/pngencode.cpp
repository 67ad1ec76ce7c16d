// SPDX-License-Identifier: MIT
// pngencode.cpp - RGBA to PNG with libpng's simplified writing interface,
// which handles its errors itself and reports them in the image record.
#include <cstring>

#include <png.h>

#include <primova/image/encode.h>

namespace primova::image {

// Turns straight-alpha RGBA pixels into the bytes of a PNG, returned in a string. A scan of the
// alpha bytes decides whether the fourth channel is dropped, then libpng runs twice over the same
// pixels: first without a buffer to learn the size, then into a buffer of that size. Failure in
// either run becomes an EncodeError with libpng's message.
std::string encodePng(const RgbaImage& image)
{
    bool opaque = true;
    for (std::size_t i = 3; i < image.pixels.size() && opaque; i += 4)
        opaque = image.pixels[i] == 255;

    const RgbaImage* source = &image;
    RgbaImage rgb;
    if (opaque) {
        rgb.width = image.width;
        rgb.height = image.height;
        rgb.pixels.resize(std::size_t{image.width} * image.height * 3);
        for (std::size_t i = 0, o = 0; i < image.pixels.size(); i += 4, o += 3)
            std::memcpy(&rgb.pixels[o], &image.pixels[i], 3);
        source = &rgb;
    }

    // The record must be zeroed before its version is set, because libpng expects its internal
    // pointer to start as null.
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;

    png_alloc_size_t size = 0;
    // A row stride of 0 tells libpng the rows are tightly packed, as they are in both possible
    // sources.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, source->pixels.data(), 0, nullptr))
        throw EncodeError(std::string("PNG encoding failed: ") + png.message);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&png, &bytes[0], &size, 0, source->pixels.data(), 0, nullptr))
        throw EncodeError(std::string("PNG encoding failed: ") + png.message);
    bytes.resize(size);
    return bytes;
}

} // namespace primova::image
