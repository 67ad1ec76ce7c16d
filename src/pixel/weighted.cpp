// SPDX-License-Identifier: MIT
// weighted.cpp - the plain weighted kernels, the set of each tier, and the
// fits and scores built on them.
#include "pixel/weighted_p.h"

#include <cmath>

#include "pixel/difference_p.h"

namespace primova {
namespace pixel {

void weightedSumsPlain(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                       ChannelSums& out)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* c = current.data + offsetOf(run.x1, run.y, current.width);
        const std::uint8_t* w = weights.data + offsetOf(run.x1, run.y, weights.width);
        const std::int64_t n = std::int64_t(run.x2) - run.x1 + 1;
        std::uint64_t ts[3] = {0, 0, 0}, cs[3] = {0, 0, 0}, ws = 0;
        for (std::int64_t x = 0; x < n; ++x, t += 4, c += 4, w += 4) {
            for (int k = 0; k < 3; ++k) {
                ts[k] += std::uint32_t(w[k]) * t[k];
                cs[k] += std::uint32_t(w[k]) * c[k];
            }
            ws += w[3];
        }
        for (int k = 0; k < 3; ++k) {
            out.target[k] += std::int64_t(ts[k]);
            out.current[k] += std::int64_t(cs[k]);
        }
        out.count += std::int64_t(ws);
    }
}

std::uint64_t weightedBlendDeltaPlain(Plane target, Plane current, Plane weights, const Scanline* runs,
                                      std::size_t count, const BlendTerms& terms)
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* c = current.data + offsetOf(run.x1, run.y, current.width);
        const std::uint8_t* w = weights.data + offsetOf(run.x1, run.y, weights.width);
        std::int64_t delta = 0;
        for (std::int32_t x = run.x1; x <= run.x2; ++x, t += 4, c += 4, w += 4) {
            std::int32_t change = 0;
            for (int k = 0; k < 4; ++k)
                change += squareChange(t[k], c[k], blendPlainChannel(c[k], terms.source[k], terms.aa));
            delta += std::int64_t(w[0]) * change;
        }
        total += std::uint64_t(delta);
    }
    return total;
}

void weightedMomentsPlain(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                          MomentSums& out)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* c = current.data + offsetOf(run.x1, run.y, current.width);
        const std::uint8_t* w = weights.data + offsetOf(run.x1, run.y, weights.width);
        std::uint64_t cc[3] = {0, 0, 0}, ct[3] = {0, 0, 0};
        for (std::int32_t x = run.x1; x <= run.x2; ++x, t += 4, c += 4, w += 4) {
            for (int k = 0; k < 3; ++k) {
                cc[k] += std::uint32_t(w[k]) * c[k] * c[k];
                ct[k] += std::uint32_t(w[k]) * c[k] * t[k];
            }
        }
        for (int k = 0; k < 3; ++k) {
            out.currentSquared[k] += std::int64_t(cc[k]);
            out.currentTarget[k] += std::int64_t(ct[k]);
        }
    }
}

namespace {

const WeightedKernels plainSet = {weightedSumsPlain, weightedBlendDeltaPlain, weightedMomentsPlain};
#ifdef PRIMOVA_AVX2_KERNELS
const WeightedKernels avx2Set = {weightedSumsAvx2, weightedBlendDeltaAvx2, weightedMomentsAvx2};
#endif
#ifdef PRIMOVA_SIMD128_KERNELS
const WeightedKernels simd128Set = {weightedSumsSimd128, weightedBlendDeltaSimd128, weightedMomentsSimd128};
#endif

} // namespace

const WeightedKernels* weightedKernelsFor(Tier tier)
{
    if (!tierRuns(tier))
        return nullptr;
    switch (tier) {
    case Tier::Plain:
        return &plainSet;
#ifdef PRIMOVA_AVX2_KERNELS
    case Tier::Avx2:
        return &avx2Set;
#endif
#ifdef PRIMOVA_SIMD128_KERNELS
    case Tier::Simd128:
        return &simd128Set;
#endif
    default:
        return nullptr;
    }
}

const WeightedKernels& activeWeightedKernels()
{
#ifdef PRIMOVA_SIMD128_KERNELS
    // The build chose the tier, and a module keeps no set it never runs.
    return simd128Set;
#else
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
    if (sums.count == 0)
        return rgba{0, 0, 0, 0};
    MomentSums moments;
    kernels.moments(target, current, weights.plane, lines.data(), lines.size(), moments);
    return colorFromSums(sums, alphaFromSums(sums, moments, fit));
}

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
    if (overlap == RunOverlap::Unknown && runsAreDisjoint(lines, height))
        overlap = RunOverlap::Disjoint;
    PaletteChoice best{rgba{0, 0, 0, 0}, 0.0};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const rgba color{palette[i].r, palette[i].g, palette[i].b, alpha};
        const std::uint64_t delta = weightedDrawnDelta(target, current, weights, height, lines, color, overlap, kernels);
        const double entryScore = weightedScoreFromDelta(weights, score, delta);
        if (i == 0 || entryScore < best.score)
            best = {color, entryScore};
    }
    return best;
}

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
        total += std::uint64_t(weights[4 * i]) * sum;
    }
    return total;
}

double weightedScoreOfTotal(const Weighting& weights, std::uint64_t total)
{
    return std::sqrt(static_cast<double>(total) / (static_cast<double>(weights.total) * 4.0)) / 255.0;
}

} // namespace pixel
} // namespace primova
