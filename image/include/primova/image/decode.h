// SPDX-License-Identifier: MIT
// primova/image/decode.h - decoding pictures from memory to upright 8-bit
// RGBA.
//
// decodeImage is the entry point: it recognises the format by its first
// bytes (never by a file name), decodes the first picture in the file, and
// turns it upright by its EXIF orientation (see orientation.h). The formats:
//   PNG   any colour type, bit depth, palette, transparency, interlacing
//   JPEG  baseline, progressive, greyscale, CMYK
//   WebP  lossy, lossless, with alpha; of an animation the first frame
//   GIF   the first frame on the logical screen, transparency as alpha 0
//   TIFF  what libtiff's RGBA reader handles; of several pages the first
//   BMP   uncompressed 24- and 32-bit and 8-bit paletted, either row order
//
// The decoders work on a byte buffer so the same code serves files, standard
// input, Python buffers and the fuzz target. Every failure, from an unknown
// signature to a corrupt or cut-off stream, is a DecodeError with a one-line
// reason; no partly decoded picture is ever returned. A picture of more than
// maxPixels pixels is refused from its header, before pixel memory is taken.
//
// The per-format decoders return the picture as stored, without orientation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <primova/image/image.h>

namespace primova::image {

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ImageFormat { Unknown, Png, Jpeg, WebP, Gif, Tiff, Bmp };

// Recognises a format by its signature bytes.
ImageFormat detectImageFormat(const std::uint8_t* data, std::size_t size);

// "PNG", "JPEG", "WebP", "GIF", "TIFF", "BMP" or "unknown".
const char* formatName(ImageFormat format);

// Decodes any supported format and applies its EXIF orientation.
RgbaImage decodeImage(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);

RgbaImage decodePng(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);
RgbaImage decodeJpeg(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);
RgbaImage decodeWebP(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);
RgbaImage decodeGif(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);
RgbaImage decodeTiff(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);
RgbaImage decodeBmp(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);

} // namespace primova::image
