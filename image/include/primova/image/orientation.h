// SPDX-License-Identifier: MIT
// primova/image/orientation.h - EXIF orientation: reading it and turning a
// picture upright by it.
//
// Cameras store pictures as the sensor saw them and record in the EXIF
// Orientation tag (1 to 8) how to show them. The tag is read with libexif
// from a JPEG's APP1 Exif segment, a PNG's eXIf chunk or a WebP's EXIF
// chunk. Other formats, a missing block, a block libexif cannot read and a
// value outside 1..8 all mean 1, "as stored".
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/image/decode.h>
#include <primova/image/image.h>

namespace primova::image {

// The Orientation tag of the file, 1 when there is none or it is invalid.
int readExifOrientation(ImageFormat format, const std::uint8_t* data, std::size_t size);

// The orientation of an EXIF block (a TIFF structure, with or without the
// "Exif\0\0" prefix of JPEG's APP1), 1 when there is none or it is invalid.
int exifBlockOrientation(const std::uint8_t* data, std::size_t size);

// The picture turned upright for the given orientation: 2 mirrors left to
// right, 3 turns half round, 4 mirrors top to bottom, 5 mirrors along the
// main diagonal, 6 turns a quarter clockwise, 7 mirrors along the other
// diagonal, 8 turns a quarter anticlockwise. 5 to 8 swap width and height.
// Any other value returns a copy.
RgbaImage applyOrientation(const RgbaImage& image, int orientation);

} // namespace primova::image
