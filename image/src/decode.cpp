// SPDX-License-Identifier: MIT
// decode.cpp - format detection and dispatch to the decoders.
#include <primova/image/decode.h>

#include <cstring>

#include <primova/image/orientation.h>

namespace primova::image {

ImageFormat detectImageFormat(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= 8 && std::memcmp(data, pngSignature, 8) == 0)
        return ImageFormat::Png;
    // Start of image followed by the first marker.
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return ImageFormat::Jpeg;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return ImageFormat::WebP;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return ImageFormat::Gif;
    // Classic TIFF (42) and BigTIFF (43), in either byte order.
    if (size >= 4 && ((data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
                      (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43))))
        return ImageFormat::Tiff;
    // Two bytes only, so it is tried last.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

const char* formatName(ImageFormat format)
{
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
    if (size == 0)
        throw DecodeError("file is empty");
    const ImageFormat format = detectImageFormat(data, size);
    RgbaImage image;
    switch (format) {
    case ImageFormat::Png:
        image = decodePng(data, size, maxPixels);
        break;
    case ImageFormat::Jpeg:
        image = decodeJpeg(data, size, maxPixels);
        break;
    case ImageFormat::WebP:
        image = decodeWebP(data, size, maxPixels);
        break;
    case ImageFormat::Gif:
        return decodeGif(data, size, maxPixels);
    case ImageFormat::Tiff:
        return decodeTiff(data, size, maxPixels);
    case ImageFormat::Bmp:
        return decodeBmp(data, size, maxPixels);
    case ImageFormat::Unknown:
        throw DecodeError("not a picture in a supported format (PNG, JPEG, WebP, GIF, TIFF or BMP)");
    }
    const int orientation = readExifOrientation(format, data, size);
    return orientation == 1 ? image : applyOrientation(image, orientation);
}

} // namespace primova::image
