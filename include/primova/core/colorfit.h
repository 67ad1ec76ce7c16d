// SPDX-License-Identifier: MIT
// primova/core/colorfit.h - the colour that best fits a run list.
//
// computeColor gives the colour that, blended at `alpha` over `current`,
// comes closest on average to `target` on the pixels of `lines`. Its a channel
// is `alpha`. With no pixel to fit (an empty list, only empty runs) or alpha 0
// it returns (0, 0, 0, 0).
#pragma once

#include <cstdint>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/base/scanline.h>
#include <primova/export.h>

namespace primova {
namespace core {

PRIMOVA_API rgba computeColor(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                              std::uint8_t alpha);

} // namespace core
} // namespace primova
