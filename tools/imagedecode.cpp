// SPDX-License-Identifier: MIT
// imagedecode.cpp - format detection and dispatch to the PNG and JPEG decoders.
#include "imagedecode.h"

#include <cstring>

namespace primova_tool {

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

RgbaImage decodeImage(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    if (size == 0)
        throw DecodeError("file is empty");
    switch (detectImageFormat(data, size)) {
    case ImageFormat::Png:
        return decodePng(data, size, maxPixels);
    case ImageFormat::Jpeg:
        return decodeJpeg(data, size, maxPixels);
    case ImageFormat::Unknown:
        break;
    }
    throw DecodeError("not a PNG or JPEG file (the supported formats are PNG and JPEG)");
}

} // namespace primova_tool
