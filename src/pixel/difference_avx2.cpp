// SPDX-License-Identifier: MIT
// difference_avx2.cpp - the AVX2 change of the squared difference on runs.
#include "pixel/avx2_p.h"

#ifdef PRIMOVA_AVX2_KERNELS

namespace primova {
namespace pixel {

using namespace avx2;

// Sums the change of the squared difference along runs, four pixels at a step. Whole groups go
// through forGroups and the one to three pixels left over through a masked load, both into the
// same ChangeLanes, which total() reduces at the end.
PRIMOVA_AVX2 std::uint64_t differenceDeltaAvx2(Plane target, Plane before, Plane after, const Scanline* runs,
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
        // Widened before subtracting, so the length is formed in 64 bits. A run of 11 pixels gives
        // two groups and a tail of 3 at byte 32.
        const std::int64_t n = std::int64_t(run.x2) - run.x1 + 1;
        forGroups(n >> 2, lanes, [&](std::int64_t g) PRIMOVA_AVX2 {
            return change16(widen(t + 16 * g), widen(b + 16 * g), widen(a + 16 * g));
        });
        if (n & 3) {
            // Masked-off lanes read as zero everywhere and change nothing.
            const std::int64_t done = 16 * (n >> 2);
            const __m128i mask = pixelMask(n & 3);
            lanes.b = _mm256_add_epi32(lanes.b, change16(widenMasked(t + done, mask), widenMasked(b + done, mask),
                                                         widenMasked(a + done, mask)));
            // The tail is added to lanes.b directly, outside forGroups, so its one addition is
            // booked here.
            lanes.spend(1);
        }
    }
    return lanes.total();
}

} // namespace pixel
} // namespace primova

#endif
