// SPDX-License-Identifier: MIT
// primova/image/resize.h - resampling pictures and choosing sizes by their
// longer side.
//
// fitLongerSide picks the size a picture is scaled to; resizeImage scales it.
// Both are exact integer/float code in a fixed order, so the same picture
// always gives the same bytes.
#pragma once

#include <cstdint>

#include <primova/image/image.h>

namespace primova::image {

struct Size {
    std::uint32_t width;
    std::uint32_t height;
};

// The size whose longer side is longerSide, keeping the aspect ratio, the
// shorter side rounded to the nearest pixel and at least 1.
Size fitLongerSide(Size size, std::uint32_t longerSide);

// Resamples to exactly width x height with a tent filter that widens with
// the reduction, so downscaling averages every source pixel and upscaling
// interpolates linearly. Colours are weighted by alpha. The same size gives
// an exact copy.
RgbaImage resizeImage(const RgbaImage& image, std::uint32_t width, std::uint32_t height);

} // namespace primova::image
