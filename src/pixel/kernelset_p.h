// SPDX-License-Identifier: MIT
// kernelset_p.h - the tiers of the per-pixel kernels and the choice between
// them.
//
// Every kernel has a plain form, loops any processor runs, on x86-64 an AVX2
// form and in WebAssembly built for SIMD128 a SIMD128 form; all give exactly
// what the literal definitions of reference_p.h give. A kernel set bundles
// one form of each, and the set is chosen once per process: AVX2 where the
// processor has it, SIMD128 where the build has it, plain everywhere else.
// Callers that must compare the tiers (the tests, the benchmarks) or pin one
// for a whole search take a set explicitly.
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/base/scanline.h>

#include "pixel/blend_p.h"
#include "pixel/colorsums_p.h"
#include "pixel/moments_p.h"
#include "pixel/plane_p.h"

namespace primova {
namespace pixel {

// One form of every kernel. Runs with x1 > x2 are skipped; all others must
// lie inside every image. The u64 results are sums of per-pixel changes of
// the squared difference, wrapped modulo 2^64.
struct KernelSet {
    const char* name;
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

const KernelSet& plainKernels();
// Null when this build or this processor has no AVX2.
const KernelSet* avx2Kernels();
// Null when this build is not WebAssembly with SIMD128.
const KernelSet* simd128Kernels();
// The fastest set this processor runs.
const KernelSet& activeKernels();

} // namespace pixel
} // namespace primova
