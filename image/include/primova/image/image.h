// SPDX-License-Identifier: MIT
// primova/image/image.h - an 8-bit RGBA picture that owns its pixels.
//
// This is what the picture pipeline passes between decoding, orientation,
// resizing and encoding: width x height pixels, rows top first, each pixel
// the four bytes r, g, b, a with straight (not premultiplied) alpha.
// bitmap() lends the pixels to libprimova without copying them.
#pragma once

#include <cstdint>
#include <vector>

#include <primova/bitmap/bitmap.h>

namespace primova::image {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes, rows top first, r g b a

    RgbaImage() = default;
    RgbaImage(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t{w} * h * 4) {}

    // A view for the library; the image must outlive it and keep its size.
    primova::Bitmap bitmap() { return primova::Bitmap(width, height, pixels.data()); }
};

} // namespace primova::image
