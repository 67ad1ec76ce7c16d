// SPDX-License-Identifier: MIT
// reference_p.h - the literal tier: the per-pixel definitions word for word.
//
// getPixel/setPixel per pixel, per-channel terms in the stated integer
// widths, runs in list order, on bitmaps as the public functions take them.
// The plain and AVX2 kernels beside this file must give exactly the same
// results; the tests compare them on many random inputs, and the benchmarks
// use these as the "literal" baseline. Nothing in the library calls them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/base/scanline.h>

#include "pixel/alphafit_p.h"

namespace primova {
namespace reference {

// The mean over all covered pixels of the colour which, blended over current with this alpha,
// would come closest to target. A pixel that two runs cover counts twice. Worked through for one
// channel with alpha 128, target 150 and current 100: factor is 511, the term is 50 * 511 + 100 *
// 257 = 51250, and 51250 >> 8 gives 200. Blending 200 over 100 with blendPixel leads back to 150.
inline rgba computeColor(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                         std::uint8_t alpha)
{
    // Alpha 0 has to leave here, because the factor below divides by it.
    if (lines.empty() || alpha == 0)
        return rgba{0, 0, 0, 0};
    // A float division cut to an integer: 65535 / 128 is 511.99 and becomes 511. Rounding it
    // instead would change the fitted colours.
    const std::int32_t factor = static_cast<std::int32_t>(65535.0f / static_cast<float>(alpha));
    std::int64_t r = 0, g = 0, b = 0, count = 0;
    for (const Scanline& line : lines) {
        for (std::int32_t x = line.x1; x <= line.x2; ++x) {
            const rgba t = target.getPixel(std::uint32_t(x), std::uint32_t(line.y));
            const rgba c = current.getPixel(std::uint32_t(x), std::uint32_t(line.y));
            r += std::int64_t((std::int32_t(t.r) - std::int32_t(c.r)) * factor + std::int32_t(c.r) * 257);
            g += std::int64_t((std::int32_t(t.g) - std::int32_t(c.g)) * factor + std::int32_t(c.g) * 257);
            b += std::int64_t((std::int32_t(t.b) - std::int32_t(c.b)) * factor + std::int32_t(c.b) * 257);
            ++count;
        }
    }
    // A list of nothing but empty runs (x1 > x2) passes the first test and still has no pixel to
    // divide by.
    if (count == 0)
        return rgba{0, 0, 0, 0};
    auto channel = [count](std::int64_t sum) {
        // The mean is cut towards zero before the shift, so the two steps cannot be merged or
        // swapped without changing bits. It can fall outside 0 to 255 when no colour at this alpha
        // reaches the target, hence the clamp.
        const std::int64_t v = (sum / count) >> 8;
        return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    };
    return rgba{channel(r), channel(g), channel(b), alpha};
}

// The colour and alpha fitted to the runs, from sums taken pixel by pixel.
inline rgba computeColorAndAlpha(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                                 pixel::AlphaFit fit)
{
    pixel::ChannelSums sums;
    pixel::MomentSums moments;
    for (const Scanline& line : lines) {
        for (std::int32_t x = line.x1; x <= line.x2; ++x) {
            const rgba t = target.getPixel(std::uint32_t(x), std::uint32_t(line.y));
            const rgba c = current.getPixel(std::uint32_t(x), std::uint32_t(line.y));
            const std::int64_t tv[3] = {t.r, t.g, t.b}, cv[3] = {c.r, c.g, c.b};
            // Only r, g and b take part; the alpha bytes of both bitmaps are left out of the fit.
            for (int k = 0; k < 3; ++k) {
                sums.target[k] += tv[k];
                sums.current[k] += cv[k];
                moments.currentSquared[k] += cv[k] * cv[k];
                moments.currentTarget[k] += cv[k] * tv[k];
            }
            ++sums.count;
        }
    }
    if (sums.count == 0)
        return rgba{0, 0, 0, 0};
    // The alpha comes first, from both sets of sums, and the colour is then fitted for that alpha.
    return pixel::colorFromSums(sums, pixel::alphaFromSums(sums, moments, fit));
}

// One channel of the blend: ((d * aa + s * 65535) / 65535) >> 8.
inline std::uint8_t blendChannel(std::uint32_t d, std::uint32_t s, std::uint32_t aa)
{
    // The sum just fits 32 bits: with d = 255 and s at its largest, a * 257, it is 65535 * 65535,
    // below 2^32. A larger s or aa would wrap.
    return static_cast<std::uint8_t>(((d * aa + s * 65535u) / 65535u) >> 8);
}

// Source-over in 16-bit steps: the colour is premultiplied by its alpha, the pixel scaled by what
// remains. Alpha 0 gives back d exactly, and alpha 255 gives the colour exactly.
inline rgba blendPixel(rgba d, rgba color)
{
    const std::uint32_t a = color.a;
    const std::uint32_t sr = (color.r * 257u * a) / 255u;
    const std::uint32_t sg = (color.g * 257u * a) / 255u;
    const std::uint32_t sb = (color.b * 257u * a) / 255u;
    const std::uint32_t sa = a * 257u;
    // The second 257 widens the 8-bit d to 16 bits in advance, so blendChannel needs a single
    // multiplication for it.
    const std::uint32_t aa = (65535u - a * 257u) * 257u;
    return rgba{blendChannel(d.r, sr, aa), blendChannel(d.g, sg, aa), blendChannel(d.b, sb, aa),
                blendChannel(d.a, sa, aa)};
}

// Blends in place, so a pixel covered by two runs is blended twice, the second time over the first
// result.
inline void drawLines(Bitmap& image, rgba color, const std::vector<Scanline>& lines)
{
    for (const Scanline& line : lines)
        for (std::int32_t x = line.x1; x <= line.x2; ++x)
            image.setPixel(std::uint32_t(x), std::uint32_t(line.y),
                           blendPixel(image.getPixel(std::uint32_t(x), std::uint32_t(line.y)), color));
}

inline void copyLines(Bitmap& destination, const Bitmap& source, const std::vector<Scanline>& lines)
{
    for (const Scanline& line : lines)
        for (std::int32_t x = line.x1; x <= line.x2; ++x)
            destination.setPixel(std::uint32_t(x), std::uint32_t(line.y),
                                 source.getPixel(std::uint32_t(x), std::uint32_t(line.y)));
}

// Turns the score back into a total of squared differences, swaps the covered pixels' old terms
// for new ones and takes the root again. The score must belong to `before`, and a pixel listed
// twice has its change added twice.
inline double differencePartial(const Bitmap& target, const Bitmap& before, const Bitmap& after, double score,
                                const std::vector<Scanline>& lines)
{
    const double n = static_cast<double>(static_cast<std::uint32_t>(target.getWidth() * target.getHeight() * 4u));
    // The inverse of the return line: a score of 0.1 over 100 pixels (n = 400) is 25.5 * 25.5 *
    // 400, about 260100. The fraction is dropped.
    std::uint64_t total = static_cast<std::uint64_t>((score * 255.0) * (score * 255.0) * n);
    for (const Scanline& line : lines) {
        for (std::int32_t x = line.x1; x <= line.x2; ++x) {
            const rgba t = target.getPixel(std::uint32_t(x), std::uint32_t(line.y));
            const rgba b = before.getPixel(std::uint32_t(x), std::uint32_t(line.y));
            const rgba a = after.getPixel(std::uint32_t(x), std::uint32_t(line.y));
            auto sq = [](std::int32_t v) { return v * v; };
            const std::int32_t afterTerm = sq(t.r - a.r) + sq(t.g - a.g) + sq(t.b - a.b) + sq(t.a - a.a);
            const std::int32_t beforeTerm = sq(t.r - b.r) + sq(t.g - b.g) + sq(t.b - b.b) + sq(t.a - b.a);
            // An improvement makes this negative; the cast wraps it modulo 2^64, and the unsigned
            // addition then subtracts it.
            total += static_cast<std::uint64_t>(std::int64_t(afterTerm) - std::int64_t(beforeTerm));
        }
    }
    return std::sqrt(static_cast<double>(total) / n) / 255.0;
}

// The buffer needs to match current only after the copy, and only inside the runs, since nothing
// else of it is read. Its covered pixels are left with the shape drawn on them.
inline double defaultEnergyFunction(const std::vector<Scanline>& lines, std::uint32_t alpha, const Bitmap& target,
                                    const Bitmap& current, Bitmap& buffer, double score)
{
    const rgba color = reference::computeColor(target, current, lines, static_cast<std::uint8_t>(alpha & 0xffu));
    // Must come before drawing, which blends over whatever the buffer holds, such as the previous
    // candidate.
    reference::copyLines(buffer, current, lines);
    reference::drawLines(buffer, color, lines);
    return reference::differencePartial(target, current, buffer, score, lines);
}

} // namespace reference
} // namespace primova
