// SPDX-License-Identifier: MIT
// difference_simd128.cpp - the SIMD128 change of the squared difference on
// runs.
#include "pixel/simd128_p.h"

#include <algorithm>

#ifdef PRIMOVA_SIMD128_KERNELS

namespace primova {
namespace pixel {

using namespace simd128;

// Sums the change of the squared difference along runs, with whole groups of four pixels first and
// then a tail step for the run. Both feed one ChangeLanes, whose total() is the result.
std::uint64_t differenceDeltaSimd128(Plane target, Plane before, Plane after, const Scanline* runs,
                                     std::size_t count)
{
    // tailOf is given a single width for all three images, so it has to be the narrowest one.
    const std::uint32_t width = std::min(target.width, std::min(before.width, after.width));
    ChangeLanes lanes;
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* b = before.data + offsetOf(run.x1, run.y, before.width);
        const std::uint8_t* a = after.data + offsetOf(run.x1, run.y, after.width);
        const std::int64_t n = std::int64_t(run.x2) - run.x1 + 1;
        forGroups(n >> 2, lanes, [&](std::ptrdiff_t at) {
            return change(widen(t + at), widen(b + at), widen(a + at));
        });
        // Lanes outside the tail change nothing, whatever they hold.
        Tail tail;
        // One offset from the run's start serves all three images. The other branch loads n pixels
        // from the run's first pixel, so it is correct only when forGroups had no whole group to
        // add, that is for n below 4.
        if (tailOf(run.x1, n, width, tail))
            lanes.add(changeMasked(widen(t + tail.offset), widen(b + tail.offset), widen(a + tail.offset),
                                   widenMask(tail.pixels)));
        else
            lanes.add(change(widenPixels(t, n), widenPixels(b, n), widenPixels(a, n)));
    }
    return lanes.total();
}

} // namespace pixel
} // namespace primova

#endif
