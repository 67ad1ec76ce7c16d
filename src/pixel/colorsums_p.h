// SPDX-License-Identifier: MIT
// colorsums_p.h - the channel sums behind colour fitting, and the colour they
// give.
//
// The fitted colour averages (t - c) * factor + c * 257 over the pixels
// (factor = 65535 / alpha), shifts it back to 8 bits and clamps it. That
// sum is linear in t and c, so it is factor * (sum t - sum c) + 257 * sum c from
// plain byte sums of target and current, which is all the kernels add up;
// colorFromSums turns the sums into exactly what reference::computeColor
// gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <primova/base/rgba.h>
#include <primova/base/scanline.h>

#include "pixel/plane_p.h"

namespace primova {
namespace pixel {

struct KernelSet;

// Channel sums of target and current over the pixels of a run list, each
// listed pixel counted as often as it is listed.
struct ChannelSums {
    std::int64_t target[3] = {0, 0, 0};
    std::int64_t current[3] = {0, 0, 0};
    std::int64_t count = 0;
};

// Adds the runs' pixels to out. Runs with x1 > x2 are skipped; all others
// must lie inside both images. The AVX2 twin is sumsAvx2 (avx2_p.h).
void sumsPlain(Plane target, Plane current, const Scanline* runs, std::size_t count, ChannelSums& out);

// The fitted colour from channel sums, exactly as computeColor maps them:
// (0, 0, 0, 0) when no pixel was summed or alpha is 0.
rgba colorFromSums(const ChannelSums& sums, std::uint8_t alpha);

// The colour computeColor fits to the runs at alpha, summed by the kernels.
rgba fitColor(Plane target, Plane current, const std::vector<Scanline>& lines, std::uint8_t alpha,
              const KernelSet& kernels);

} // namespace pixel
} // namespace primova
