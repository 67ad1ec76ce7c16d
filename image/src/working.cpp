// SPDX-License-Identifier: MIT
// working.cpp - the working picture: streamed where the format allows it,
// otherwise decoded whole, then premultiplied and resized.
#include <primova/image/working.h>

#include <cinttypes>
#include <cstdio>

#include <webp/decode.h>

#include <primova/image/decode.h>
#include <primova/image/orientation.h>

#include "working_p.h"

namespace primova::image {

void budgetMessage(char* message, std::size_t messageSize, const char* what, std::uint64_t width,
                   std::uint64_t height, std::uint64_t bytes, std::size_t budget)
{
    std::snprintf(message, messageSize,
                  "%s of %" PRIu64 " x %" PRIu64 " pixels needs %" PRIu64
                  " MiB to decode, more than the budget of %zu MiB",
                  what, width, height, (bytes + (1u << 20) - 1) >> 20, budget >> 20);
}

namespace {

// PNG needs a buffer of the whole picture when interlaced: Adam7 passes
// revisit every row.
bool pngInterlaced(const std::uint8_t* data, std::size_t size)
{
    return size >= 29 && data[28] != 0;
}

} // namespace

namespace {

// The size a WebP, GIF or BMP header gives, before anything is decoded; false
// when it cannot be told cheaply (the decoder then finds out, within
// maxPixels).
bool storedSize(ImageFormat format, const std::uint8_t* data, std::size_t size, std::uint64_t& width,
                std::uint64_t& height)
{
    const auto le16 = [&](std::size_t at) { return std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8; };
    const auto le32 = [&](std::size_t at) { return le16(at) | le16(at + 2) << 16; };
    if (format == ImageFormat::WebP) {
        int w = 0, h = 0;
        if (!WebPGetInfo(data, size, &w, &h))
            return false;
        width = std::uint64_t(w), height = std::uint64_t(h);
        return true;
    }
    if (format == ImageFormat::Gif && size >= 10) {
        width = le16(6), height = le16(8);
        return true;
    }
    if (format == ImageFormat::Bmp && size >= 26) {
        const std::int32_t w = static_cast<std::int32_t>(le32(18)), h = static_cast<std::int32_t>(le32(22));
        width = std::uint64_t(w < 0 ? -std::int64_t(w) : w), height = std::uint64_t(h < 0 ? -std::int64_t(h) : h);
        return true;
    }
    return false;
}

} // namespace

WorkingPicture decodeWorkingPicture(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                                    std::uint32_t longerSide, std::size_t memoryBudget)
{
    if (size == 0)
        throw DecodeError("file is empty");
    const ImageFormat format = detectImageFormat(data, size);
    if (format == ImageFormat::Jpeg)
        return decodeJpegWorking(data, size, maxPixels, longerSide, readExifOrientation(format, data, size),
                                 memoryBudget);
    if (format == ImageFormat::Png) {
        const int orientation = readExifOrientation(format, data, size);
        if (orientation == 1 && !pngInterlaced(data, size))
            return decodePngWorking(data, size, maxPixels, longerSide, memoryBudget);
        // Interlaced or to be turned: the whole picture, if it fits the budget.
        if (size >= 24) {
            const auto word = [&](std::size_t at) {
                return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                       std::uint32_t{data[at + 2]} << 8 | data[at + 3];
            };
            const std::uint64_t width = word(16), height = word(20);
            if (width * height <= maxPixels && width * height * 4 > memoryBudget) {
                char message[256];
                budgetMessage(message, sizeof message,
                              orientation == 1 ? "interlaced PNG" : "PNG with an EXIF orientation", width, height,
                              width * height * 4, memoryBudget);
                throw DecodeError(message);
            }
        }
    }
    // The other formats are decoded whole: their picture must fit the budget.
    std::uint64_t width = 0, height = 0;
    if (storedSize(format, data, size, width, height) && width * height <= maxPixels &&
        width * height * 4 > memoryBudget) {
        char message[256];
        budgetMessage(message, sizeof message, formatName(format), width, height, width * height * 4, memoryBudget);
        throw DecodeError(message);
    }
    return workingPictureOf(decodeImage(data, size, maxPixels), longerSide);
}

} // namespace primova::image
