// SPDX-License-Identifier: MIT
// difference.cpp - the plain sums of squared differences and the score
// from them.
#include "pixel/difference_p.h"

#include <cmath>

namespace primova {
namespace pixel {

// Adds up squared byte differences, either over two whole pixel stores or as the change along
// runs, and turns such a change back into a score. A total that shrinks travels as an unsigned
// value modulo 2^64, and scoreFromDelta relies on the same wrap when it adds the change to the
// total it rebuilds from the previous score.
std::uint64_t squaredDifferenceTotal(const std::uint8_t* first, const std::uint8_t* second, std::uint32_t bytes)
{
    const std::uint8_t* p = first;
    const std::uint8_t* q = second;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < bytes; i += 4) {
        const std::int32_t dr = std::int32_t(p[i]) - q[i];
        const std::int32_t dg = std::int32_t(p[i + 1]) - q[i + 1];
        const std::int32_t db = std::int32_t(p[i + 2]) - q[i + 2];
        const std::int32_t da = std::int32_t(p[i + 3]) - q[i + 3];
        total += std::uint32_t(dr * dr + dg * dg + db * db + da * da);
    }
    return total;
}

std::uint64_t differenceDeltaPlain(Plane target, Plane before, Plane after, const Scanline* runs,
                                   std::size_t count)
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* b = before.data + offsetOf(run.x1, run.y, before.width);
        const std::uint8_t* a = after.data + offsetOf(run.x1, run.y, after.width);
        std::int64_t delta = 0;
        for (std::int32_t x = run.x1; x <= run.x2; ++x, t += 4, b += 4, a += 4) {
            std::int32_t change = 0;
            for (int k = 0; k < 4; ++k)
                change += squareChange(t[k], b[k], a[k]);
            delta += change;
        }
        // A negative run delta converts to 2^64 minus its size, so adding it subtracts: a total of
        // 9 plus a delta of -5 gives 4.
        total += std::uint64_t(delta);
    }
    return total;
}

double scoreFromDelta(std::uint32_t width, std::uint32_t height, double score, std::uint64_t delta)
{
    const double n = static_cast<double>(static_cast<std::uint32_t>(width * height * 4u));
    // Inverts the score formula, and the cast drops any fraction. For a 1 x 1 image n is 4, so a
    // score of 5 / 255 stands for about 25 * 4 = 100.
    std::uint64_t total = static_cast<std::uint64_t>((score * 255.0) * (score * 255.0) * n);
    total += delta;
    return std::sqrt(static_cast<double>(total) / n) / 255.0;
}

} // namespace pixel
} // namespace primova
