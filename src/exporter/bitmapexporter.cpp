// SPDX-License-Identifier: MIT
// bitmapexporter.cpp - raw RGBA bytes and 24-bit Windows BMP file images.
#include <primova/exporter/bitmapexporter.h>

#include <cstdint>
#include <stdexcept>

namespace primova {
namespace exporter {

namespace {

constexpr std::uint32_t BMP_HEADER_SIZE = 54;

void put16(std::string& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<char>(value & 0xFFu);
    out[at + 1] = static_cast<char>(value >> 8);
}

void put32(std::string& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

} // namespace

std::string exportBitmapData(const Bitmap& bitmap)
{
    // Rows top first, r g b a: exactly the bitmap's own store.
    const std::size_t size = bitmap.size();
    if (size == 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(bitmap.data()), size);
}

std::string exportBMP(const Bitmap& bitmap)
{
    const std::uint32_t width = bitmap.getWidth();
    const std::uint32_t height = bitmap.getHeight();
    // 3 * width mod 4 is the same in 32 and 64 bits, since 2^32 is a multiple of 4.
    const std::uint32_t padding = (4u - (3u * width) % 4u) % 4u;
    const std::uint64_t rowSize = 3ull * width + padding;
    const std::uint64_t fileSize = BMP_HEADER_SIZE + rowSize * height;
    // The size fields are 32 bits wide; wrapped sizes would make a broken file.
    if (fileSize > UINT32_MAX)
        throw std::length_error("primova::exporter::exportBMP: the BMP file of a " + std::to_string(width) + " x " +
                                std::to_string(height) + " bitmap would exceed 4294967295 bytes");
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowSize * height);

    // Zero-filled, so the reserved fields, resolutions, palette counts and
    // row padding need no writing.
    std::string out(static_cast<std::size_t>(fileSize), '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, static_cast<std::uint32_t>(fileSize));
    put32(out, 10, BMP_HEADER_SIZE);
    put32(out, 14, 40);
    put32(out, 18, width);
    put32(out, 22, height);
    put16(out, 26, 1);
    put16(out, 28, 24);
    put32(out, 34, imageSize);

    // A positive height means bottom-up rows: the last row comes first.
    std::size_t at = BMP_HEADER_SIZE;
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint8_t* pixel = bitmap.data() + static_cast<std::size_t>(height - 1 - row) * width * 4u;
        for (std::uint32_t x = 0; x < width; ++x, pixel += 4) {
            out[at++] = static_cast<char>(pixel[2]);
            out[at++] = static_cast<char>(pixel[1]);
            out[at++] = static_cast<char>(pixel[0]);
        }
        at += padding;
    }
    return out;
}

} // namespace exporter
} // namespace primova
