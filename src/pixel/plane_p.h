// SPDX-License-Identifier: MIT
// plane_p.h - an image as the pixel kernels see it, and where a pixel lies.
//
// The kernels take raw pixel stores (four bytes r, g, b, a per pixel, rows
// top first) instead of bitmaps, so that this layer sits below the bitmap
// and core code that calls it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace primova {
namespace pixel {

// First byte and width of a pixel store.
struct Plane {
    const std::uint8_t* data;
    std::uint32_t width;
};

// The plane of a bitmap: anything with data() and getWidth(), so that this
// layer needs no bitmap header.
template <typename Image>
inline Plane planeOf(const Image& image)
{
    return Plane{image.data(), image.getWidth()};
}

// Byte offset of pixel (x, y), in the 32-bit arithmetic of Bitmap::getPixel.
inline std::size_t offsetOf(std::int32_t x, std::int32_t y, std::uint32_t width)
{
    return std::size_t((std::uint32_t(x) + std::uint32_t(y) * width) * 4u);
}

} // namespace pixel
} // namespace primova
