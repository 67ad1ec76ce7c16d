// SPDX-License-Identifier: MIT
// difference.cpp - full and incremental image difference.
//
// The score is sqrt(sum of squared channel differences / (w * h * 4)) / 255.
// differencePartial rebuilds the sum from the previous score, adds the change
// on the runs' pixels (wrapping modulo 2^64) and takes the root again; the
// sums are the kernels of pixel/difference_p.h.
#include <primova/core/difference.h>

#include <cmath>
#include <cstdint>

#include "fatal_p.h"
#include "pixel/difference_p.h"
#include "pixel/kernelset_p.h"
#include "pixel/plane_p.h"

namespace primova {
namespace core {

double differenceFull(const Bitmap& first, const Bitmap& second)
{
    PRIMOVA_CHECK(first.getWidth() == second.getWidth());
    PRIMOVA_CHECK(first.getHeight() == second.getHeight());
    const std::uint32_t w = first.getWidth();
    const std::uint32_t h = first.getHeight();
    const std::uint64_t total = pixel::squaredDifferenceTotal(first.data(), second.data(), w * h * 4u);
    return std::sqrt(static_cast<double>(total) / ((static_cast<double>(w) * static_cast<double>(h)) * 4.0)) /
           255.0;
}

double differencePartial(const Bitmap& target, const Bitmap& before, const Bitmap& after, double score,
                         const std::vector<Scanline>& lines)
{
    const std::uint64_t delta = pixel::activeKernels().differenceDelta(
        pixel::planeOf(target), pixel::planeOf(before), pixel::planeOf(after), lines.data(), lines.size());
    return pixel::scoreFromDelta(target.getWidth(), target.getHeight(), score, delta);
}

} // namespace core
} // namespace primova
