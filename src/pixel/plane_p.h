// SPDX-License-Identifier: MIT
// plane_p.h - an image as the pixel kernels see it, and where a pixel lies.
//
// The kernels take raw pixel stores (four bytes r, g, b, a per pixel, rows
// top first) instead of bitmaps, so that this layer sits below the bitmap
// and core code that calls it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/base/scanline.h>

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

// Where a run starts in a target and a current plane, and its length in
// pixels; an empty run (x1 > x2) has 0 pixels and no start.
struct RunStart {
    const std::uint8_t* target;
    const std::uint8_t* current;
    std::int64_t pixels;
};

inline RunStart runStart(const Scanline& run, Plane target, Plane current)
{
    if (run.x1 > run.x2)
        return {nullptr, nullptr, 0};
    return {target.data + offsetOf(run.x1, run.y, target.width),
            current.data + offsetOf(run.x1, run.y, current.width), std::int64_t(run.x2) - run.x1 + 1};
}

} // namespace pixel
} // namespace primova
