// SPDX-License-Identifier: MIT
// alphafit.cpp - the fitted alpha from channel and product sums.
#include "pixel/alphafit_p.h"

#include "pixel/kernelset_p.h"

namespace primova {
namespace pixel {

namespace {

using Wide = __int128; // holds n * DD exactly for any image that fits in memory

// Floor of p / q for q > 0.
Wide floorDivide(Wide p, Wide q)
{
    const Wide r = p / q;
    return (p % q != 0 && p < 0) ? r - 1 : r;
}

// The least alpha (times 255, rounded up) at which no channel's colour has
// to be clamped: below it the fitted colour leaves 0..255, and the pair no
// longer draws what the fit assumed.
Wide unclampedFloor(const ChannelSums& sums)
{
    const Wide n = sums.count;
    Wide floor = 0;
    for (int k = 0; k < 3; ++k) {
        const Wide t = sums.target[k], d = sums.current[k];
        Wide p = 0, q = 1;
        if (t > d) {
            p = 255 * (t - d);
            q = 255 * n - d;
        } else if (t < d) {
            p = 255 * (d - t);
            q = d;
        }
        const Wide need = q > 0 ? -floorDivide(-p, q) : 255;
        if (need > floor)
            floor = need;
    }
    return floor;
}

} // namespace

std::uint8_t alphaFromSums(const ChannelSums& sums, const MomentSums& moments, AlphaFit fit)
{
    const Wide n = sums.count;
    Wide covariance = 0, variance = 0;
    for (int k = 0; k < 3; ++k) {
        const Wide t = sums.target[k], d = sums.current[k];
        covariance += n * moments.currentTarget[k] - d * t;
        variance += n * moments.currentSquared[k] - d * d;
    }
    // round(255 * (variance - covariance) / variance), halves up; a flat
    // current fits any alpha equally, and the highest clamps least.
    Wide a = variance > 0 ? floorDivide(510 * (variance - covariance) + variance, 2 * variance) : Wide(fit.max);
    const Wide floor = unclampedFloor(sums);
    if (a < floor)
        a = floor;
    if (a < fit.min)
        return fit.min;
    if (a > fit.max)
        return fit.max;
    return static_cast<std::uint8_t>(a);
}

rgba fitColorAndAlpha(Plane target, Plane current, const std::vector<Scanline>& lines, AlphaFit fit,
                      const KernelSet& kernels)
{
    if (lines.empty())
        return rgba{0, 0, 0, 0};
    ChannelSums sums;
    kernels.sums(target, current, lines.data(), lines.size(), sums);
    if (sums.count == 0)
        return rgba{0, 0, 0, 0};
    MomentSums moments;
    kernels.moments(target, current, lines.data(), lines.size(), moments);
    return colorFromSums(sums, alphaFromSums(sums, moments, fit));
}

} // namespace pixel
} // namespace primova
