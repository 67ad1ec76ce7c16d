// SPDX-License-Identifier: MIT
// difference_p.h - sums of squared channel differences: the whole-image total
// behind differenceFull, its change on runs behind differencePartial, and
// the score after such a change.
//
// The change of the squared difference of a channel that goes from b to a
// against target t is (t - a)^2 - (t - b)^2 = (b - a) * (2t - a - b), which
// the AVX2 kernel forms in 16-bit lanes. Totals wrap modulo 2^64, as the
// score's running total does, so the per-pixel changes may be summed in any
// order: every kernel gives exactly what reference::differencePartial adds.
// The score is sqrt(total / (w * h * 4)) / 255; after a change it is
// rebuilt from the previous score, moved by the change and rooted again.
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/base/scanline.h>

#include "pixel/plane_p.h"

namespace primova {
namespace pixel {

// (t - to)^2 - (t - from)^2 for one channel.
inline std::int32_t squareChange(std::int32_t t, std::int32_t from, std::int32_t to)
{
    return (t - to) * (t - to) - (t - from) * (t - from);
}

// Sum of the squared channel differences over the first `bytes` bytes (a
// multiple of 4) of two pixel stores.
std::uint64_t squaredDifferenceTotal(const std::uint8_t* first, const std::uint8_t* second, std::uint32_t bytes);

// Change of the squared difference against target when every pixel of the
// runs goes from before to after, each pixel as often as it is listed.
// Runs with x1 > x2 are skipped; all others must lie inside every image.
// The AVX2 twin is differenceDeltaAvx2 (avx2_p.h).
std::uint64_t differenceDeltaPlain(Plane target, Plane before, Plane after, const Scanline* runs,
                                   std::size_t count);

// The score of a w x h image pair after its total moved by delta from the
// one that gave `score`, as differencePartial computes it.
double scoreFromDelta(std::uint32_t width, std::uint32_t height, double score, std::uint64_t delta);

} // namespace pixel
} // namespace primova
