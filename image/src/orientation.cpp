// SPDX-License-Identifier: MIT
// orientation.cpp - finding the EXIF block of a JPEG, PNG or WebP, reading
// its Orientation tag with libexif, and turning pixels upright.
//
// The containers are walked here, with every length checked against the
// buffer; libexif sees only the EXIF block itself.
#include <primova/image/orientation.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <libexif/exif-data.h>

namespace primova::image {
namespace {

const std::uint8_t exifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};

std::uint32_t be16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 8 | p[1];
}

std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

int jpegOrientation(const std::uint8_t* data, std::size_t size)
{
    std::size_t pos = 2; // after start of image
    while (pos + 4 <= size) {
        if (data[pos] != 0xff)
            return 1;
        const std::uint8_t marker = data[pos + 1];
        if (marker == 0xff) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            pos += 2; // markers without a length
            continue;
        }
        if (marker == 0xda || marker == 0xd9)
            return 1; // the scan starts: metadata come before it
        const std::size_t length = be16(data + pos + 2);
        if (length < 2 || length > size - pos - 2)
            return 1;
        if (marker == 0xe1 && length >= 2 + 6 && std::memcmp(data + pos + 4, exifPrefix, 6) == 0)
            return exifBlockOrientation(data + pos + 4, length - 2);
        pos += 2 + length;
    }
    return 1;
}

int pngOrientation(const std::uint8_t* data, std::size_t size)
{
    std::size_t pos = 8; // after the signature
    while (pos + 12 <= size) {
        const std::size_t length = be32(data + pos);
        if (length > size - pos - 12)
            return 1;
        const std::uint8_t* type = data + pos + 4;
        if (std::memcmp(type, "eXIf", 4) == 0)
            return exifBlockOrientation(data + pos + 8, length);
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            return 1; // eXIf must come before the pixel data
        pos += 12 + length;
    }
    return 1;
}

int webpOrientation(const std::uint8_t* data, std::size_t size)
{
    std::size_t pos = 12; // after "RIFF" size "WEBP"
    while (pos + 8 <= size) {
        const std::size_t length = le32(data + pos + 4);
        if (length > size - pos - 8)
            return 1;
        if (std::memcmp(data + pos, "EXIF", 4) == 0)
            return exifBlockOrientation(data + pos + 8, length);
        pos += 8 + length + (length & 1); // chunks are padded to even sizes
    }
    return 1;
}

} // namespace

int exifBlockOrientation(const std::uint8_t* data, std::size_t size)
{
    // libexif wants the APP1 form, "Exif\0\0" then the TIFF structure.
    std::vector<std::uint8_t> block;
    if (size < 6 || std::memcmp(data, exifPrefix, 6) != 0) {
        block.assign(exifPrefix, exifPrefix + 6);
        block.insert(block.end(), data, data + size);
        data = block.data();
        size = block.size();
    }
    ExifData* exif = exif_data_new();
    if (!exif)
        return 1;
    // As found in the file: libexif would otherwise add the tags it deems
    // mandatory, with default values, or drop ones it deems wrong.
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif, data, static_cast<unsigned int>(std::min<std::size_t>(size, 0xffffffffu)));
    int orientation = 1;
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data && entry->size >= 2) {
        const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
        if (value >= 1 && value <= 8)
            orientation = value;
    }
    exif_data_unref(exif);
    return orientation;
}

int readExifOrientation(ImageFormat format, const std::uint8_t* data, std::size_t size)
{
    switch (format) {
    case ImageFormat::Jpeg:
        return jpegOrientation(data, size);
    case ImageFormat::Png:
        return pngOrientation(data, size);
    case ImageFormat::WebP:
        return webpOrientation(data, size);
    default:
        return 1;
    }
}

RgbaImage applyOrientation(const RgbaImage& image, int orientation)
{
    if (orientation < 2 || orientation > 8)
        return image;
    const std::size_t w = image.width, h = image.height;
    const bool swap = orientation >= 5;
    RgbaImage out(std::uint32_t(swap ? h : w), std::uint32_t(swap ? w : h));
    const std::size_t outWidth = out.width, outHeight = out.height;
    for (std::size_t y = 0; y < outHeight; ++y)
        for (std::size_t x = 0; x < outWidth; ++x) {
            // (sx, sy): the stored pixel shown at (x, y).
            std::size_t sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x; sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = h - 1 - x; break;
            case 7: sx = w - 1 - y; sy = h - 1 - x; break;
            case 8: sx = w - 1 - y; sy = x; break;
            }
            std::memcpy(&out.pixels[(y * outWidth + x) * 4], &image.pixels[(sy * w + sx) * 4], 4);
        }
    return out;
}

} // namespace primova::image
