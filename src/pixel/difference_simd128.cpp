// SPDX-License-Identifier: MIT
// difference_simd128.cpp - the SIMD128 change of the squared difference on
// runs.
#include "pixel/simd128_p.h"

#ifdef PRIMOVA_SIMD128_KERNELS

namespace primova {
namespace pixel {

using namespace simd128;

std::uint64_t differenceDeltaSimd128(Plane target, Plane before, Plane after, const Scanline* runs,
                                     std::size_t count)
{
    ChangeLanes lanes;
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* b = before.data + offsetOf(run.x1, run.y, before.width);
        const std::uint8_t* a = after.data + offsetOf(run.x1, run.y, after.width);
        const std::int64_t n = std::int64_t(run.x2) - run.x1 + 1;
        forGroups(n >> 2, lanes, [&](std::int64_t g) {
            return change(widen(t + 16 * g), widen(b + 16 * g), widen(a + 16 * g));
        });
        if (n & 3) {
            // Lanes past the run read as zero everywhere and change nothing.
            const std::int64_t done = 16 * (n >> 2);
            lanes.b = wasm_i32x4_add(lanes.b, change(widenPixels(t + done, n & 3), widenPixels(b + done, n & 3),
                                                     widenPixels(a + done, n & 3)));
            lanes.spend(1);
        }
    }
    return lanes.total();
}

} // namespace pixel
} // namespace primova

#endif
