// SPDX-License-Identifier: MIT
// moments.cpp - the plain product sums.
#include "pixel/moments_p.h"

namespace primova {
namespace pixel {

void momentsPlain(Plane target, Plane current, const Scanline* runs, std::size_t count, MomentSums& out)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* c = current.data + offsetOf(run.x1, run.y, current.width);
        std::uint64_t cc[3] = {0, 0, 0}, ct[3] = {0, 0, 0};
        for (std::int32_t x = run.x1; x <= run.x2; ++x, t += 4, c += 4) {
            // The first three bytes of each four-byte pixel are summed and the fourth is skipped.
            // With c = 200 and t = 100, a channel adds 40000 to cc and 20000 to ct.
            for (int k = 0; k < 3; ++k) {
                cc[k] += std::uint32_t(c[k]) * c[k];
                ct[k] += std::uint32_t(c[k]) * t[k];
            }
        }
        for (int k = 0; k < 3; ++k) {
            // This adds to what out already holds, so the caller must start from zeros to get one
            // list's sums alone.
            out.currentSquared[k] += std::int64_t(cc[k]);
            out.currentTarget[k] += std::int64_t(ct[k]);
        }
    }
}

} // namespace pixel
} // namespace primova
