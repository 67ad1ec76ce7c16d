// SPDX-License-Identifier: MIT
// imagedecode.h - PNG and JPEG decoding from memory to 8-bit RGBA.
//
// The decoders work on a byte buffer so that the same code serves files,
// standard input and the fuzz target. Every failure, from a wrong signature to
// a corrupt or cut-off stream, is a DecodeError with a readable reason; no
// partly decoded picture is ever returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "image.h"

namespace primova_tool {

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ImageFormat { Unknown, Png, Jpeg };

// Recognises a format by its signature bytes.
ImageFormat detectImageFormat(const std::uint8_t* data, std::size_t size);

// Decodes a PNG (any colour type, bit depth, palette, transparency,
// interlacing) or a JPEG (baseline, progressive, greyscale, CMYK). Pictures
// with more than maxPixels pixels are refused from their header, before any
// pixel memory is taken.
RgbaImage decodeImage(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);
RgbaImage decodePng(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);
RgbaImage decodeJpeg(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);

} // namespace primova_tool
