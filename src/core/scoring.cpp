// SPDX-License-Identifier: MIT
// scoring.cpp - candidate scores on bitmaps, forwarded to the pixel kernels.
#include "core/scoring_p.h"

#include "pixel/colorsums_p.h"
#include "pixel/difference_p.h"

namespace primova {
namespace core {
namespace detail {

// Chooses a colour for a candidate shape, given as scanlines, and computes the score the picture
// would have with that shape drawn, without writing to either bitmap here. The fitting functions
// pick the colour from target and current; the scoring functions then turn the pixel change into a
// delta and apply it to the score passed in. The energy functions chain these two steps, except
// with a palette, where choosing the entry already yields the score. A ColorRule selects the path:
// weights first, then palette, then fitted alpha, then fixed alpha.
rgba fitColor(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines, std::uint8_t alpha,
              const KernelSet& kernels)
{
    return pixel::fitColor(planeOf(target), planeOf(current), lines, alpha, kernels);
}

namespace {

// Requires rule.weights to be non-null, since each branch dereferences it; both callers test it
// first. The score matters to the palette branch alone.
rgba fitWeightedShapeColor(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                           std::uint8_t alpha, ColorRule rule, double score)
{
    const pixel::WeightedKernels& kernels = pixel::activeWeightedKernels();
    // The palette is tested before the alpha fit, so a rule with both set takes a palette entry
    // and its alphaFit is ignored.
    if (rule.fromPalette())
        return pixel::weightedChoosePaletteColor(planeOf(target), planeOf(current), *rule.weights,
                                                 current.getHeight(), lines, alpha, *rule.palette, score,
                                                 RunOverlap::Unknown, kernels)
            .color;
    // The caller's alpha is not passed on here: with alpha 128 and the fit on, the kernel sees
    // rule.alphaFit and never the 128.
    if (rule.alphaFit.on())
        return pixel::weightedFitColorAndAlpha(planeOf(target), planeOf(current), *rule.weights, lines,
                                               rule.alphaFit, kernels);
    return pixel::weightedFitColor(planeOf(target), planeOf(current), *rule.weights, lines, alpha, kernels);
}

} // namespace

// Weighted rules leave through the first branch, which uses the active weighted kernels, so the
// kernels argument affects unweighted rules only.
rgba fitShapeColor(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                   std::uint8_t alpha, ColorRule rule, double score, const KernelSet& kernels)
{
    if (rule.weights)
        return fitWeightedShapeColor(target, current, lines, alpha, rule, score);
    if (rule.fromPalette()) {
        // Even a shape with no pixel takes an entry (the first): every
        // colour drawn is one of the palette's.
        return pixel::choosePaletteColor(planeOf(target), planeOf(current), current.getHeight(), lines, alpha,
                                         *rule.palette, score, RunOverlap::Unknown, kernels)
            .color;
    }
    if (rule.alphaFit.on())
        return pixel::fitColorAndAlpha(planeOf(target), planeOf(current), lines, rule.alphaFit, kernels);
    return fitColor(target, current, lines, alpha, kernels);
}

// The bitmap supplies just its width and height; no pixel is read.
double scoreFromDelta(const Bitmap& target, double score, std::uint64_t delta)
{
    return pixel::scoreFromDelta(target.getWidth(), target.getHeight(), score, delta);
}

double scoreDrawn(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines, rgba color,
                  double score, RunOverlap overlap, const KernelSet& kernels)
{
    const std::uint64_t delta =
        pixel::drawnDelta(planeOf(target), planeOf(current), current.getHeight(), lines, color, overlap, kernels);
    return scoreFromDelta(target, score, delta);
}

// Null weights mean plain scoring. Otherwise both the delta and the conversion to a score use the
// same weights, so the incoming score must be a weighted one too.
double scoreDrawn(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines, rgba color,
                  double score, RunOverlap overlap, const pixel::Weighting* weights)
{
    if (!weights)
        return scoreDrawn(target, current, lines, color, score, overlap);
    const std::uint64_t delta = pixel::weightedDrawnDelta(planeOf(target), planeOf(current), *weights,
                                                          current.getHeight(), lines, color, overlap,
                                                          pixel::activeWeightedKernels());
    return pixel::weightedScoreFromDelta(*weights, score, delta);
}

// Fits at the fixed alpha, then scores that colour over the same lines; the overlap value affects
// the second step only.
double energyWithoutBuffer(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                           std::uint8_t alpha, double score, RunOverlap overlap, const KernelSet& kernels)
{
    const rgba color = fitColor(target, current, lines, alpha, kernels);
    return scoreDrawn(target, current, lines, color, score, overlap, kernels);
}

double energyWithoutBuffer(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                           std::uint8_t alpha, ColorRule rule, double score, RunOverlap overlap,
                           const KernelSet& kernels)
{
    // The caller's kernels go unused in this branch.
    if (rule.weights) {
        if (rule.fromPalette())
            return pixel::weightedChoosePaletteColor(planeOf(target), planeOf(current), *rule.weights,
                                                     current.getHeight(), lines, alpha, *rule.palette, score,
                                                     overlap, pixel::activeWeightedKernels())
                .score;
        // The palette case has returned by now, so this call fits either colour and alpha together
        // or colour alone.
        const rgba color = fitWeightedShapeColor(target, current, lines, alpha, rule, score);
        return scoreDrawn(target, current, lines, color, score, overlap, rule.weights);
    }
    if (rule.fromPalette()) {
        // Every entry is scored already: no second pass for the chosen one.
        return pixel::choosePaletteColor(planeOf(target), planeOf(current), current.getHeight(), lines, alpha,
                                         *rule.palette, score, overlap, kernels)
            .score;
    }
    // Weights and palette are both ruled out here, leaving the two unweighted fits. The colour has
    // to be known before scoring, as the delta depends on it.
    const rgba color = fitShapeColor(target, current, lines, alpha, rule, score, kernels);
    return scoreDrawn(target, current, lines, color, score, overlap, kernels);
}

} // namespace detail
} // namespace core
} // namespace primova
