// SPDX-License-Identifier: MIT
// imageencode.h - PNG and JPEG encoding of an RGBA picture to memory.
#pragma once

#include <stdexcept>
#include <string>

#include "image.h"

namespace primova_tool {

class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An opaque picture is written as 8-bit RGB, any other as 8-bit RGBA.
std::string encodePng(const RgbaImage& image);
// JPEG has no alpha: the colour channels are written as they are.
std::string encodeJpeg(const RgbaImage& image, int quality);

} // namespace primova_tool
