// SPDX-License-Identifier: MIT
// weighted.cpp - the plain weighted kernels, the set of each tier, and the
// fits and scores built on them.
#include "pixel/weighted_p.h"

#include <cmath>

#include "pixel/difference_p.h"

namespace primova {
namespace pixel {

namespace {

// Calls pixel(t, c, w) with the bytes of each pixel of the runs in target,
// current and the weights.
template <typename Pixel>
void forWeightedPixels(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                       Pixel&& pixel)
{
    // The weights are a plane of four bytes per pixel like the images, so all three pointers
    // advance in step.
    forWeightedRuns(target, current, weights, runs, count,
                    [&](const std::uint8_t* t, const std::uint8_t* c, const std::uint8_t* w, std::int64_t n) {
                        for (; n > 0; --n, t += 4, c += 4, w += 4)
                            pixel(t, c, w);
                    });
}

} // namespace

// A weight acts as a repeat count: weight 3 on a target byte of 100 adds 300 to the sum and 3 to
// the count. Adds to what `out` already holds, so the caller passes in zeroed sums.
void weightedSumsPlain(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                       ChannelSums& out)
{
    forWeightedPixels(target, current, weights, runs, count,
                      [&](const std::uint8_t* t, const std::uint8_t* c, const std::uint8_t* w) {
                          for (int k = 0; k < 3; ++k) {
                              out.target[k] += std::int64_t(w[k]) * t[k];
                              out.current[k] += std::int64_t(w[k]) * c[k];
                          }
                          // The count comes from the fourth weight byte, the colour sums from the
                          // first three, while the delta and tile kernels read only the first. A
                          // weight pixel therefore needs four equal bytes for the results to
                          // agree.
                          out.count += w[3];
                      });
}

// Finds what blending would change without writing a pixel. Each pixel is blended from its stored
// current value, so the result matches a real drawing only when no two runs share a pixel.
std::uint64_t weightedBlendDeltaPlain(Plane target, Plane current, Plane weights, const Scanline* runs,
                                      std::size_t count, const BlendTerms& terms)
{
    std::uint64_t total = 0;
    forWeightedPixels(target, current, weights, runs, count,
                      [&](const std::uint8_t* t, const std::uint8_t* c, const std::uint8_t* w) {
                          std::int32_t change = 0;
                          for (int k = 0; k < 4; ++k)
                              change += squareChange(t[k], c[k], blendPlainChannel(c[k], terms.source[k], terms.aa));
                          // The change is signed and may be negative; the total holds it modulo
                          // 2^64, which the later unsigned addition to a total undoes.
                          total += std::uint64_t(std::int64_t(w[0]) * change);
                      });
    return total;
}

// The weight enters each product once and is not squared, so these moments stay on the same scale
// as the sums of weightedSumsPlain.
void weightedMomentsPlain(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                          MomentSums& out)
{
    forWeightedPixels(target, current, weights, runs, count,
                      [&](const std::uint8_t* t, const std::uint8_t* c, const std::uint8_t* w) {
                          for (int k = 0; k < 3; ++k) {
                              out.currentSquared[k] += std::int64_t(w[k]) * c[k] * c[k];
                              out.currentTarget[k] += std::int64_t(w[k]) * c[k] * t[k];
                          }
                      });
}

// Writes one weighted sum of absolute differences per tile for the rows y to y + rows - 1. `sums`
// needs an entry for every started tile: with tiles 8 wide and a width of 20 there would be three,
// the last covering columns 16 to 19.
void tileBandPlain(Plane target, Plane current, Plane weights, std::uint32_t y, std::uint32_t rows,
                   std::uint32_t width, std::uint32_t* sums)
{
    for (std::uint32_t x0 = 0, i = 0; x0 < width; x0 += placementTile, ++i) {
        const std::uint32_t x1 = x0 + placementTile < width ? x0 + placementTile : width;
        std::uint32_t sum = 0;
        for (std::uint32_t r = y; r < y + rows; ++r)
            for (std::uint32_t x = x0; x < x1; ++x) {
                const std::uint8_t* t = target.data + offsetOf(x, r, target.width);
                const std::uint8_t* c = current.data + offsetOf(x, r, current.width);
                std::uint32_t d = 0;
                for (int k = 0; k < 4; ++k)
                    d += t[k] > c[k] ? t[k] - c[k] : c[k] - t[k];
                // A pixel adds at most 255 * 4 * 255 = 260100, so 32 bits hold any tile of up to
                // 16512 pixels.
                sum += weights.data[offsetOf(x, r, weights.width)] * d;
            }
        // Overwrites the entry, so the array need not be cleared between bands.
        sums[i] = sum;
    }
}

namespace {

// The entries are matched by position, so every set must list its kernels in the order of the
// WeightedKernels members.
const WeightedKernels plainSet = {weightedSumsPlain, weightedBlendDeltaPlain, weightedMomentsPlain, tileBandPlain};
#ifdef PRIMOVA_AVX2_KERNELS
const WeightedKernels avx2Set = {weightedSumsAvx2, weightedBlendDeltaAvx2, weightedMomentsAvx2, tileBandAvx2};
#endif
#ifdef PRIMOVA_SIMD128_KERNELS
const WeightedKernels simd128Set = {weightedSumsSimd128, weightedBlendDeltaSimd128, weightedMomentsSimd128,
                                    tileBandSimd128};
#endif

} // namespace

const WeightedKernels* weightedKernelsFor(Tier tier)
{
    // No AVX-512 set is passed, so that tier gets the AVX2 one. The result is null for a tier that
    // does not run.
    return setOfTier(tier, &plainSet, PRIMOVA_AVX2_SET(avx2Set), PRIMOVA_SIMD128_SET(simd128Set));
}

const WeightedKernels& activeWeightedKernels()
{
#ifdef PRIMOVA_SIMD128_KERNELS
    // The build chose the tier, and a module keeps no set it never runs.
    return simd128Set;
#else
    // The pointer is never null here: activeTier returns only a tier that runs, and the build has
    // a set for each of those.
    static const WeightedKernels& chosen = *weightedKernelsFor(activeTier());
    return chosen;
#endif
}

rgba weightedFitColor(Plane target, Plane current, const Weighting& weights, const std::vector<Scanline>& lines,
                      std::uint8_t alpha, const WeightedKernels& kernels)
{
    if (lines.empty() || alpha == 0)
        return rgba{0, 0, 0, 0};
    ChannelSums sums;
    kernels.sums(target, current, weights.plane, lines.data(), lines.size(), sums);
    return colorFromSums(sums, alpha);
}

rgba weightedFitColorAndAlpha(Plane target, Plane current, const Weighting& weights,
                              const std::vector<Scanline>& lines, AlphaFit fit, const WeightedKernels& kernels)
{
    if (lines.empty())
        return rgba{0, 0, 0, 0};
    ChannelSums sums;
    kernels.sums(target, current, weights.plane, lines.data(), lines.size(), sums);
    // No weight under the runs means nothing to fit, and leaving now also saves the second pass
    // over the pixels.
    if (sums.count == 0)
        return rgba{0, 0, 0, 0};
    MomentSums moments;
    kernels.moments(target, current, weights.plane, lines.data(), lines.size(), moments);
    return colorFromSums(sums, alphaFromSums(sums, moments, fit));
}

// Example: a weight sum of 100 and a score of 0.2 give a total of about 51 * 51 * 400 = 1040400. A
// delta of -400400, passed in wrapped form, brings it to 640000, and the new score is 40 / 255,
// about 0.157.
double weightedScoreFromDelta(const Weighting& weights, double score, std::uint64_t delta)
{
    // As scoreFromDelta, with the weights' sum in place of the pixel count.
    const double n = static_cast<double>(weights.total) * 4.0;
    std::uint64_t total = static_cast<std::uint64_t>((score * 255.0) * (score * 255.0) * n);
    total += delta;
    return std::sqrt(static_cast<double>(total) / n) / 255.0;
}

PaletteChoice weightedChoosePaletteColor(Plane target, Plane current, const Weighting& weights,
                                         std::uint32_t height, const std::vector<Scanline>& lines,
                                         std::uint8_t alpha, const std::vector<rgba>& palette, double score,
                                         RunOverlap overlap, const WeightedKernels& kernels)
{
    // Settled once here for the whole palette, as the runs are the same for every entry. If they
    // do overlap, the value stays Unknown.
    if (overlap == RunOverlap::Unknown && runsAreDisjoint(lines, height))
        overlap = RunOverlap::Disjoint;
    // Every entry is scored from the same planes and starting score, so no entry builds on
    // another.
    return bestPaletteEntry(palette, alpha, [&](rgba color) {
        const std::uint64_t delta = weightedDrawnDelta(target, current, weights, height, lines, color, overlap, kernels);
        return weightedScoreFromDelta(weights, score, delta);
    });
}

// Walks the stores as one flat array without widths or rows, so both images and the weights must
// have the same layout and at least `pixels` pixels.
std::uint64_t weightedDifferenceTotal(const std::uint8_t* first, const std::uint8_t* second,
                                      const std::uint8_t* weights, std::size_t pixels)
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = first + 4 * i;
        const std::uint8_t* q = second + 4 * i;
        std::uint32_t sum = 0;
        for (int k = 0; k < 4; ++k) {
            const std::int32_t d = std::int32_t(p[k]) - q[k];
            sum += std::uint32_t(d * d);
        }
        // One pixel can reach 255 * 260100, about 66 million, so a few dozen would overflow 32
        // bits.
        total += std::uint64_t(weights[4 * i]) * sum;
    }
    return total;
}

// The weighted mean square per channel, its root scaled so that 1 means every weighted channel
// differs by 255. The total must come from these same weights, and their sum must not be zero.
double weightedScoreOfTotal(const Weighting& weights, std::uint64_t total)
{
    return std::sqrt(static_cast<double>(total) / (static_cast<double>(weights.total) * 4.0)) / 255.0;
}

} // namespace pixel
} // namespace primova
