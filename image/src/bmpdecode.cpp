// SPDX-License-Identifier: MIT
// bmpdecode.cpp - uncompressed Windows BMP to 8-bit RGBA.
//
// Only what cameras, scanners and paint programs commonly write: BI_RGB
// with 24 or 32 bits per pixel or an 8-bit palette, rows bottom-up (positive
// height) or top-down (negative height). Everything else is refused with
// the reason. All sizes and offsets are computed in 64 bits from 32-bit
// fields, so no product or sum can wrap, and every read is checked against
// the end of the buffer first.
#include <cinttypes>
#include <cstdio>
#include <string>

#include <primova/image/decode.h>

#include "decodelimits_p.h"

namespace primova::image {
namespace {

constexpr std::size_t fileHeaderSize = 14;

std::uint32_t u16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

std::uint32_t u32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

[[noreturn]] void refuse(const std::string& reason)
{
    throw DecodeError("unsupported or corrupt BMP file: " + reason);
}

} // namespace

RgbaImage decodeBmp(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    if (size < fileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M')
        refuse("file is too short for its headers");
    const std::uint64_t pixelOffset = u32(data + 10);
    const std::uint64_t infoSize = u32(data + 14);
    // BITMAPINFOHEADER and its later extensions (V2, V3, V4, V5) share the
    // first 40 bytes; the 12-byte OS/2 header is not read.
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        refuse("header of " + std::to_string(infoSize) + " bytes (only the Windows headers of 40 to 124 bytes are read)");
    if (fileHeaderSize + infoSize > size)
        refuse("file is too short for its headers");
    const std::uint8_t* info = data + fileHeaderSize;
    const std::int32_t width = std::int32_t(u32(info + 4));
    const std::int32_t rawHeight = std::int32_t(u32(info + 8));
    const std::uint32_t planes = u16(info + 12);
    const std::uint32_t bitsPerPixel = u16(info + 14);
    const std::uint32_t compression = u32(info + 16);
    const std::uint64_t colorsUsed = u32(info + 32);

    if (planes != 1)
        refuse(std::to_string(planes) + " colour planes (must be 1)");
    if (compression != 0)
        refuse("compression " + std::to_string(compression) + " (only uncompressed BI_RGB is read)");
    if (bitsPerPixel != 24 && bitsPerPixel != 32 && bitsPerPixel != 8)
        refuse(std::to_string(bitsPerPixel) + " bits per pixel (only 8, 24 and 32 are read)");
    if (width <= 0)
        refuse("width " + std::to_string(width) + " (must be positive)");
    if (rawHeight == 0 || rawHeight == INT32_MIN)
        refuse("height " + std::to_string(rawHeight));
    const bool topDown = rawHeight < 0;
    const std::uint64_t w = std::uint64_t(width);
    const std::uint64_t h = topDown ? std::uint64_t(-std::int64_t(rawHeight)) : std::uint64_t(rawHeight);
    char message[256];
    if (!checkPictureSize(w, h, maxPixels, message, sizeof message))
        throw DecodeError(message);

    // The palette follows the headers: four bytes (b g r unused) an entry.
    std::uint64_t paletteSize = 0;
    const std::uint8_t* palette = nullptr;
    if (bitsPerPixel == 8) {
        paletteSize = colorsUsed == 0 ? 256 : colorsUsed;
        if (paletteSize > 256)
            refuse("palette of " + std::to_string(paletteSize) + " colours (at most 256 for 8 bits)");
        const std::uint64_t paletteOffset = fileHeaderSize + infoSize;
        if (paletteOffset + paletteSize * 4 > size)
            refuse("palette runs past the end of the file");
        if (pixelOffset < paletteOffset + paletteSize * 4)
            refuse("pixel data overlap the palette");
        palette = data + paletteOffset;
    } else if (pixelOffset < fileHeaderSize + infoSize) {
        refuse("pixel data overlap the headers");
    }

    // Rows are padded to whole 32-bit words. w < 2^31 and bits <= 32, so
    // the stride fits easily in 64 bits, and h < 2^31 keeps the product
    // below 2^64.
    const std::uint64_t stride = (w * bitsPerPixel + 31) / 32 * 4;
    const std::uint64_t pixelBytes = stride * h;
    if (pixelOffset > size || pixelBytes > size - pixelOffset)
        refuse("truncated: the pixel data need " + std::to_string(pixelBytes) + " bytes from offset " +
               std::to_string(pixelOffset) + ", the file has " + std::to_string(size));

    RgbaImage image(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    for (std::uint64_t row = 0; row < h; ++row) {
        const std::uint64_t y = topDown ? row : h - 1 - row;
        const std::uint8_t* in = data + pixelOffset + row * stride;
        std::uint8_t* out = &image.pixels[std::size_t(y * w * 4)];
        for (std::uint64_t x = 0; x < w; ++x, out += 4) {
            const std::uint8_t* bgr;
            if (bitsPerPixel == 8) {
                const std::uint32_t index = in[x];
                if (index >= paletteSize)
                    refuse("pixel refers to colour " + std::to_string(index) + " of a palette of " +
                           std::to_string(paletteSize));
                bgr = palette + index * 4;
            } else {
                bgr = in + x * (bitsPerPixel / 8);
            }
            // The fourth byte of 32-bit BI_RGB is reserved, not alpha.
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
            out[3] = 255;
        }
    }
    return image;
}

} // namespace primova::image
