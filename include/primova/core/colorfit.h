// SPDX-License-Identifier: MIT
// primova/core/colorfit.h - the colour that best fits a run list.
//
// computeColor gives the colour that, blended at `alpha` over `current`,
// comes closest on average to `target` on the pixels of `lines`. Its a channel
// is `alpha`. With no pixel to fit (an empty list, only empty runs) or alpha 0
// it returns (0, 0, 0, 0).
//
// computeColorAndAlpha fits the alpha too: the least-squares opacity and
// colour of the runs together, the alpha rounded to a whole value in
// [range.min, range.max] and the colour then computeColor's at that alpha.
// It throws std::invalid_argument unless 1 <= range.min <= range.max.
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

// The alphas a shape may take.
struct AlphaRange {
    std::uint8_t min = 1;
    std::uint8_t max = 255;
};

PRIMOVA_API rgba computeColorAndAlpha(const Bitmap& target, const Bitmap& current,
                                      const std::vector<Scanline>& lines, AlphaRange range);

} // namespace core
} // namespace primova
