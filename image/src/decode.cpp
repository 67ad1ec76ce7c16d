// SPDX-License-Identifier: MIT
// decode.cpp - format detection and dispatch to the decoders.
#include <primova/image/decode.h>

#include <cstring>

namespace primova::image {

// Looks only at the leading bytes, and each size test comes before the reads it guards, so a
// 2-byte buffer gives Unknown instead of being read past its end. A match doesn't show that the
// rest of the file is valid.
ImageFormat detectImageFormat(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= 8 && std::memcmp(data, pngSignature, 8) == 0)
        return ImageFormat::Png;
    // Start of image followed by the first marker.
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

// Returns string literals, so the caller must not free them.
const char* formatName(ImageFormat format)
{
    // With no default label, compilers can warn when a new enumerator is not handled here.
    switch (format) {
    case ImageFormat::Png:
        return "PNG";
    case ImageFormat::Jpeg:
        return "JPEG";
    case ImageFormat::WebP:
        return "WebP";
    case ImageFormat::Gif:
        return "GIF";
    case ImageFormat::Tiff:
        return "TIFF";
    case ImageFormat::Bmp:
        return "BMP";
    case ImageFormat::Unknown:
        break;
    }
    return "unknown";
}

RgbaImage decodeImage(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    // Without this test, empty input would be detected as Unknown and reported as a wrong format.
    if (size == 0)
        throw DecodeError("file is empty");
    switch (detectImageFormat(data, size)) {
    case ImageFormat::Png:
        return decodePng(data, size, maxPixels);
    case ImageFormat::Jpeg:
        return decodeJpeg(data, size, maxPixels);
    default:
        break;
    }
    throw DecodeError("not a PNG or JPEG file (the supported formats are PNG and JPEG)");
}

} // namespace primova::image
