// SPDX-License-Identifier: MIT
// difference.cpp - full and incremental image difference.
//
// The score is sqrt(sum of squared channel differences / (w * h * 4)) / 255.
// differencePartial rebuilds the sum from the previous score, adds the change
// on the runs' pixels (wrapping modulo 2^64) and takes the root again.
#include <primova/core/difference.h>

#include <cmath>
#include <cstdint>

#include "core/scoring.h"
#include "fatal.h"

namespace primova {
namespace core {

double differenceFull(const Bitmap& first, const Bitmap& second)
{
    PRIMOVA_CHECK(first.getWidth() == second.getWidth());
    PRIMOVA_CHECK(first.getHeight() == second.getHeight());
    const std::uint32_t w = first.getWidth();
    const std::uint32_t h = first.getHeight();
    const std::uint8_t* p = first.data();
    const std::uint8_t* q = second.data();
    const std::uint32_t bytes = w * h * 4u;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < bytes; i += 4) {
        const std::int32_t dr = std::int32_t(p[i]) - q[i];
        const std::int32_t dg = std::int32_t(p[i + 1]) - q[i + 1];
        const std::int32_t db = std::int32_t(p[i + 2]) - q[i + 2];
        const std::int32_t da = std::int32_t(p[i + 3]) - q[i + 3];
        total += std::uint32_t(dr * dr + dg * dg + db * db + da * da);
    }
    return std::sqrt(static_cast<double>(total) / ((static_cast<double>(w) * static_cast<double>(h)) * 4.0)) /
           255.0;
}

double differencePartial(const Bitmap& target, const Bitmap& before, const Bitmap& after, double score,
                         const std::vector<Scanline>& lines)
{
    const detail::KernelSet& kernels = detail::activeKernels();
    const std::uint64_t delta = kernels.differenceDelta(detail::planeOf(target), detail::planeOf(before),
                                                        detail::planeOf(after), lines.data(), lines.size());
    return detail::scoreFromDelta(target, score, delta);
}

} // namespace core
} // namespace primova
