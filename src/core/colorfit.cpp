// SPDX-License-Identifier: MIT
// colorfit.cpp - the colour that best fits a run list at a given alpha.
//
// Per pixel, (t - c) * factor + c * 257 is the 16-bit colour that, blended
// at alpha over c, gives t (factor = 65535 / alpha). The channel average,
// shifted back to 8 bits and clamped, is the fitted colour. The sums are
// linear in t and c, so the kernels only add up channel bytes
// (pixel/colorsums_p.h).
#include <primova/core/colorfit.h>

#include <stdexcept>

#include "pixel/alphafit_p.h"
#include "pixel/colorsums_p.h"
#include "pixel/kernelset_p.h"
#include "pixel/plane_p.h"

namespace primova {
namespace core {

rgba computeColor(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                  std::uint8_t alpha)
{
    return pixel::fitColor(pixel::planeOf(target), pixel::planeOf(current), lines, alpha, pixel::activeKernels());
}

rgba computeColorAndAlpha(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                          AlphaRange range)
{
    if (range.min == 0 || range.min > range.max)
        throw std::invalid_argument("primova::core::computeColorAndAlpha: the alpha range must be 1 <= min <= max");
    return pixel::fitColorAndAlpha(pixel::planeOf(target), pixel::planeOf(current), lines, {range.min, range.max},
                                   pixel::activeKernels());
}

} // namespace core
} // namespace primova
