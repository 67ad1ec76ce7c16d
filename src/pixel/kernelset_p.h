// SPDX-License-Identifier: MIT
// kernelset_p.h - the per-pixel kernels, a set per tier.
//
// Every kernel has a form in each tier (tier_p.h) and all give exactly what
// the literal definitions of reference_p.h give. A kernel set bundles one
// form of each; the library uses the set of the active tier. Callers that
// must compare the tiers (the tests, the benchmarks) or pin one for a whole
// search take a set explicitly.
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/base/scanline.h>

#include "pixel/blend_p.h"
#include "pixel/colorsums_p.h"
#include "pixel/moments_p.h"
#include "pixel/plane_p.h"
#include "pixel/tier_p.h"

namespace primova {
namespace pixel {

// One form of every kernel. Runs with x1 > x2 are skipped; all others must
// lie inside every image. The u64 results are sums of per-pixel changes of
// the squared difference, wrapped modulo 2^64.
struct KernelSet {
    // Channel sums of target and current over the runs (colorsums_p.h).
    void (*sums)(Plane target, Plane current, const Scanline* runs, std::size_t count, ChannelSums& out);
    // Change of the squared difference when every pixel of the runs goes
    // from current to current blended with the terms, each pixel once
    // (energy_p.h).
    std::uint64_t (*blendDelta)(Plane target, Plane current, const Scanline* runs, std::size_t count,
                                const BlendTerms& terms);
    // The same, also writing the blended pixels into out.
    std::uint64_t (*blendDeltaStore)(Plane target, Plane current, std::uint8_t* out, std::uint32_t outWidth,
                                     const Scanline* runs, std::size_t count, const BlendTerms& terms);
    // In-place blend, run after run: a pixel listed twice is blended twice
    // (blend_p.h).
    void (*blend)(std::uint8_t* image, std::uint32_t width, const Scanline* runs, std::size_t count,
                  const BlendTerms& terms);
    // Change of the squared difference from before to after (difference_p.h).
    std::uint64_t (*differenceDelta)(Plane target, Plane before, Plane after, const Scanline* runs,
                                     std::size_t count);
    // Sums of current * current and current * target over the runs, for
    // fitting alpha (moments_p.h).
    void (*moments)(Plane target, Plane current, const Scanline* runs, std::size_t count, MomentSums& out);
};

// The tier's set; null when the tier does not run here (tierRuns).
const KernelSet* kernelsFor(Tier tier);
const KernelSet& plainKernels();
// The set of activeTier(), the one the library uses.
const KernelSet& activeKernels();

} // namespace pixel
} // namespace primova
