// SPDX-License-Identifier: MIT
// primova/image/encode.h - PNG and JPEG encoding of an RGBA picture to
// memory.
//
// Both return the whole file as bytes; a failure (in practice only memory
// exhaustion) is an EncodeError and nothing is returned.
#pragma once

#include <stdexcept>
#include <string>

#include <primova/image/image.h>

namespace primova::image {

class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An opaque picture is written as 8-bit RGB, any other as 8-bit RGBA.
std::string encodePng(const RgbaImage& image);
// JPEG has no alpha: the colour channels are written as they are.
std::string encodeJpeg(const RgbaImage& image, int quality);

} // namespace primova::image
