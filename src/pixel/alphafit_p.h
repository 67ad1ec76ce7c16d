// SPDX-License-Identifier: MIT
// alphafit_p.h - a shape's own alpha, fitted with its colour.
//
// Drawn at alpha a (as a / 255) in colour c, a pixel d becomes about
// d + a * c - a * d: linear in a and in b = a * c. Least squares over the
// pixels and channels give b_k = (T_k - D_k + a * D_k) / n and
//   a = 1 - sum_k (n * DT_k - D_k * T_k) / sum_k (n * DD_k - D_k * D_k)
// (T, D: channel sums of target and current; DT, DD: their product sums;
// n: the pixels). That a is rounded to a whole alpha in exact integers and
// held to the range, and the colour is then the one computeColor fits at
// that alpha, so the pair is exactly what the blend will draw.
#pragma once

#include <cstdint>
#include <vector>

#include <primova/base/rgba.h>
#include <primova/base/scanline.h>

#include "pixel/colorsums_p.h"
#include "pixel/moments_p.h"
#include "pixel/plane_p.h"

namespace primova {
namespace pixel {

struct KernelSet;

// The alphas a shape may take; max 0 means every shape takes the search's
// fixed alpha instead.
struct AlphaFit {
    std::uint8_t min = 0;
    std::uint8_t max = 0;
    bool on() const { return max != 0; }
};

// The fitted alpha from the sums, within [fit.min, fit.max]. When current
// is flat over the pixels (any alpha fits as well), fit.max, which needs
// the least colour clamping.
std::uint8_t alphaFromSums(const ChannelSums& sums, const MomentSums& moments, AlphaFit fit);

// The colour and alpha fitted to the runs: (0, 0, 0, 0) with no pixel.
rgba fitColorAndAlpha(Plane target, Plane current, const std::vector<Scanline>& lines, AlphaFit fit,
                      const KernelSet& kernels);

} // namespace pixel
} // namespace primova
