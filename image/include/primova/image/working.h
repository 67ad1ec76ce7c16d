// SPDX-License-Identifier: MIT
// primova/image/working.h - decoding a picture straight to the size the
// search works on.
//
// The search only needs the picture resized so its longer side is at most
// longerSide, premultiplied when it has transparency (see transparency.h).
// decodeWorkingPicture makes that without holding the whole picture where the
// format allows it:
//   PNG   not interlaced and without an EXIF orientation: decoded row by row
//         into a resizer that keeps only a few rows; exactly the bytes of
//         decodeImage, premultiplyAlpha (when transparent) and resizeImage.
//   JPEG  decoded with libjpeg's DCT scaling at the smallest n/8 whose size
//         is at least the working size, row by row into the same resizer,
//         then turned upright. The pixels differ slightly from those of the
//         whole picture resized (a few levels at most); a picture that needs
//         no resizing is decoded exactly as by decodeImage.
//   other formats, interlaced or EXIF-turned PNG: the whole picture is
//         decoded, then premultiplied and resized as above.
// Progressive and multi-scan JPEG and interlaced or turned PNG need a buffer
// of the whole picture (coefficients or pixels); such a picture is refused
// when that buffer would be over memoryBudget bytes. The limit holds for
// libjpeg's own allocations too. WebP, GIF, TIFF and BMP are only bounded by
// maxPixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/image/image.h>
#include <primova/image/resize.h>

namespace primova::image {

struct WorkingPicture {
    RgbaImage image;          // the working picture, premultiplied when transparent
    Size fullSize{0, 0};      // the whole picture's upright size
    bool transparent = false; // some pixel of the whole picture has alpha below 255
};

// What a whole-picture buffer may take: the pictures that cannot be read a
// row at a time (progressive JPEG, interlaced PNG, a PNG turned by its EXIF
// orientation) up to about 80 megapixels, so a 24-megapixel progressive photo
// is read; everything else streams in far less.
constexpr std::size_t defaultDecodeBudget = std::size_t{256} << 20;

// The working picture of a picture decoded whole (straight alpha), as every
// format that is not streamed gets it: premultiplied when transparent, then
// resized. longerSide as below. Needs only the standard library.
WorkingPicture workingPictureOf(RgbaImage whole, std::uint32_t longerSide);

// longerSide 0, or at least the picture's longer side, keeps the whole size.
// Throws DecodeError like decodeImage, and for a picture over the budget.
WorkingPicture decodeWorkingPicture(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                                    std::uint32_t longerSide, std::size_t memoryBudget = defaultDecodeBudget);

} // namespace primova::image
