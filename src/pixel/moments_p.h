// SPDX-License-Identifier: MIT
// moments_p.h - the products behind fitting a shape's alpha with its colour.
//
// A shape drawn at alpha a in colour c turns d into about d + (a / 255) *
// (c - d), which is linear in a and in a * c. The least-squares (a, a * c)
// over a run list needs, beside the channel sums of colorsums_p.h, the sums
// of current * current and current * target per channel; these kernels add
// them up exactly, in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/base/scanline.h>

#include "pixel/plane_p.h"

namespace primova {
namespace pixel {

// Per channel r, g, b: sums of c * c and c * t over the pixels of a run
// list, each listed pixel counted as often as it is listed.
struct MomentSums {
    std::int64_t currentSquared[3] = {0, 0, 0};
    std::int64_t currentTarget[3] = {0, 0, 0};
};

// Adds the runs' pixels to out. Runs with x1 > x2 are skipped; all others
// must lie inside both images. The AVX2 twin is momentsAvx2 (avx2_p.h), the
// SIMD128 one momentsSimd128 (simd128_p.h).
void momentsPlain(Plane target, Plane current, const Scanline* runs, std::size_t count, MomentSums& out);

} // namespace pixel
} // namespace primova
