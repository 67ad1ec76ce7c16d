// SPDX-License-Identifier: MIT
// testimage.h - loading test photos and small helpers shared by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <primova/bitmap/bitmap.h>

namespace primova_test {

// An RGBA image that owns its pixels; bitmap() views them.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    primova::Bitmap bitmap() { return primova::Bitmap(width, height, pixels.data()); }
};

// Decodes a PNG of tests/data (any colour type) to 8-bit RGBA; throws on failure.
Image loadPng(const std::string& path);
Image loadTestImage(const std::string& name);
// A copy scaled with box filtering so the longer side is at most maxSide.
Image resized(const Image& image, std::uint32_t maxSide);

std::string dataPath(const std::string& name);

} // namespace primova_test
