// SPDX-License-Identifier: MIT
// primova/exporter/bitmapexporter.h - a bitmap as raw RGBA or as a BMP file.
//
// exportBitmapData: width * height * 4 bytes, rows top first, r g b a.
// exportBMP: a 24-bit uncompressed Windows BMP (bottom-up rows, b g r, rows
// padded to 4 bytes, alpha dropped). A bitmap whose file would not fit the
// 32-bit size fields is refused with std::length_error.
// Both return bytes in a std::string; use its size(), not a terminating zero.
#pragma once

#include <string>

#include <primova/base/bitmap.h>
#include <primova/export.h>

namespace primova {
namespace exporter {

PRIMOVA_API std::string exportBitmapData(const Bitmap& bitmap);
PRIMOVA_API std::string exportBMP(const Bitmap& bitmap);

} // namespace exporter
} // namespace primova
