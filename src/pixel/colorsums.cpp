// SPDX-License-Identifier: MIT
// colorsums.cpp - the plain channel sums and the colour from them.
#include "pixel/colorsums_p.h"

#include "pixel/kernelset_p.h"

namespace primova {
namespace pixel {

void sumsPlain(Plane target, Plane current, const Scanline* runs, std::size_t count, ChannelSums& out)
{
    for (std::size_t i = 0; i < count; ++i) {
        const RunStart run = runStart(runs[i], target, current);
        if (run.pixels == 0)
            continue;
        const std::uint8_t* t = run.target;
        const std::uint8_t* c = run.current;
        const std::int64_t n = run.pixels;
        std::uint64_t tr = 0, tg = 0, tb = 0, cr = 0, cg = 0, cb = 0;
        for (std::int64_t x = 0; x < n; ++x, t += 4, c += 4) {
            tr += t[0];
            tg += t[1];
            tb += t[2];
            cr += c[0];
            cg += c[1];
            cb += c[2];
        }
        out.target[0] += std::int64_t(tr);
        out.target[1] += std::int64_t(tg);
        out.target[2] += std::int64_t(tb);
        out.current[0] += std::int64_t(cr);
        out.current[1] += std::int64_t(cg);
        out.current[2] += std::int64_t(cb);
        out.count += n;
    }
}

rgba colorFromSums(const ChannelSums& sums, std::uint8_t alpha)
{
    if (sums.count == 0 || alpha == 0)
        return rgba{0, 0, 0, 0};
    const std::int64_t factor = static_cast<std::int32_t>(65535.0f / static_cast<float>(alpha));
    auto channel = [&](int k) {
        // sum of (t - c) * factor + c * 257 over the pixels.
        const std::int64_t sum = factor * (sums.target[k] - sums.current[k]) + 257 * sums.current[k];
        const std::int64_t v = (sum / sums.count) >> 8;
        return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    };
    return rgba{channel(0), channel(1), channel(2), alpha};
}

rgba fitColor(Plane target, Plane current, const std::vector<Scanline>& lines, std::uint8_t alpha,
              const KernelSet& kernels)
{
    // Alpha 0 has no finite factor, and only empty runs leave nothing to
    // fit: both give (0, 0, 0, 0), as an empty list does.
    if (lines.empty() || alpha == 0)
        return rgba{0, 0, 0, 0};
    ChannelSums sums;
    kernels.sums(target, current, lines.data(), lines.size(), sums);
    return colorFromSums(sums, alpha);
}

} // namespace pixel
} // namespace primova
