// SPDX-License-Identifier: MIT
// weighted_p.h - the kernels of a run where some pixels count more than
// others: every sum of the fit and the score taken with a whole-number
// weight per pixel.
//
// A pixel's weight w (1 to maxWeight) multiplies what it adds: the channel
// sums become sums of w * t and w * c with the pixel count the sum of the
// weights, so colorFromSums gives the weighted mean colour and
// alphaFromSums the weighted least-squares alpha unchanged; the product
// sums take w * c * c and w * c * t; the change of the squared difference
// takes w times each pixel's change, and the score is
// sqrt(sum w * d^2 / (4 * sum w)) / 255. The weights lie in a plane of
// their own, four equal bytes a pixel, addressed like the pictures, so the
// fast tiers widen them as they widen pixels. A separate family from the
// unweighted kernels (kernelset_p.h), in the same tiers (tier_p.h): runs
// without weights keep their kernels and their bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <primova/base/rgba.h>
#include <primova/base/scanline.h>

#include "pixel/alphafit_p.h"
#include "pixel/blend_p.h"
#include "pixel/colorsums_p.h"
#include "pixel/energy_p.h"
#include "pixel/moments_p.h"
#include "pixel/palettefit_p.h"
#include "pixel/plane_p.h"
#include "pixel/tier_p.h"

namespace primova {
namespace pixel {

// The largest weight: w times a channel's difference stays in a signed
// 16-bit lane (64 * 255), and 128 groups of four pixels' weighted changes
// in a 32-bit one.
constexpr std::uint32_t maxWeight = 64;

// Where a weighted run's new shapes land is measured on tiles of
// placementTile x placementTile pixels: a tile's chance, 1 to
// placementChances, follows its weighted difference (tileBand), the tile
// that differs most placementChances (core/weightedplacement_p.h).
constexpr std::uint32_t placementTileShift = 3;
constexpr std::uint32_t placementTile = 1u << placementTileShift;
constexpr std::uint32_t placementChances = 65536;

// The weights of a picture: plane.data holds four equal bytes per pixel,
// each 1 to maxWeight; total is their sum over the picture (one byte a
// pixel), smallest and largest the least and the most of them. chances,
// when set, holds one placement chance per tile, chancesWide tiles a row.
struct Weighting {
    Plane plane;
    std::uint64_t total;
    std::uint32_t smallest = 1;
    std::uint32_t largest = maxWeight;
    const std::uint32_t* chances = nullptr;
    std::uint32_t chancesWide = 0;
};

// One form of every weighted kernel, with the contracts of their unweighted
// twins (kernelset_p.h) and each pixel's share multiplied by its weight.
struct WeightedKernels {
    void (*sums)(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                 ChannelSums& out);
    std::uint64_t (*blendDelta)(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                                const BlendTerms& terms);
    void (*moments)(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                    MomentSums& out);
    // For the `rows` rows (at most placementTile) from row y of pictures
    // `width` pixels wide: sums[i] = the sum over the band's pixels of tile
    // column i of w * (|t - c| summed over the four channels).
    void (*tileBand)(Plane target, Plane current, Plane weights, std::uint32_t y, std::uint32_t rows,
                     std::uint32_t width, std::uint32_t* sums);
};

void weightedSumsPlain(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                       ChannelSums& out);
std::uint64_t weightedBlendDeltaPlain(Plane target, Plane current, Plane weights, const Scanline* runs,
                                      std::size_t count, const BlendTerms& terms);
void weightedMomentsPlain(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                          MomentSums& out);
void tileBandPlain(Plane target, Plane current, Plane weights, std::uint32_t y, std::uint32_t rows,
                   std::uint32_t width, std::uint32_t* sums);
// The tiles from tile column `whole` on (a narrower last one), by the plain
// form: the fast forms take whole tiles only.
inline void tileBandRest(Plane target, Plane current, Plane weights, std::uint32_t y, std::uint32_t rows,
                         std::uint32_t width, std::uint32_t whole, std::uint32_t* sums)
{
    const std::uint32_t x = whole * placementTile;
    if (x >= width)
        return;
    tileBandPlain({target.data + offsetOf(std::int32_t(x), 0, target.width), target.width},
                  {current.data + offsetOf(std::int32_t(x), 0, current.width), current.width},
                  {weights.data + offsetOf(std::int32_t(x), 0, weights.width), weights.width}, y, rows, width - x,
                  sums + whole);
}
#ifdef PRIMOVA_AVX2_KERNELS
PRIMOVA_AVX2 void weightedSumsAvx2(Plane target, Plane current, Plane weights, const Scanline* runs,
                                   std::size_t count, ChannelSums& out);
PRIMOVA_AVX2 std::uint64_t weightedBlendDeltaAvx2(Plane target, Plane current, Plane weights, const Scanline* runs,
                                                  std::size_t count, const BlendTerms& terms);
PRIMOVA_AVX2 void weightedMomentsAvx2(Plane target, Plane current, Plane weights, const Scanline* runs,
                                      std::size_t count, MomentSums& out);
PRIMOVA_AVX2 void tileBandAvx2(Plane target, Plane current, Plane weights, std::uint32_t y, std::uint32_t rows,
                               std::uint32_t width, std::uint32_t* sums);
#endif
#ifdef PRIMOVA_SIMD128_KERNELS
void weightedSumsSimd128(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                         ChannelSums& out);
std::uint64_t weightedBlendDeltaSimd128(Plane target, Plane current, Plane weights, const Scanline* runs,
                                        std::size_t count, const BlendTerms& terms);
void weightedMomentsSimd128(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                            MomentSums& out);
void tileBandSimd128(Plane target, Plane current, Plane weights, std::uint32_t y, std::uint32_t rows,
                     std::uint32_t width, std::uint32_t* sums);
#endif

// Calls run(t, c, w, n) with the first bytes of each non-empty run in
// target, current and the weights and its pixel count: every tier walks the
// runs so.
template <typename Run>
inline void forWeightedRuns(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                            Run&& run)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& r = runs[i];
        if (r.x1 > r.x2)
            continue;
        run(target.data + offsetOf(r.x1, r.y, target.width), current.data + offsetOf(r.x1, r.y, current.width),
            weights.data + offsetOf(r.x1, r.y, weights.width), std::int64_t(r.x2) - r.x1 + 1);
    }
}

// The tier's set; null when the tier does not run here (tierRuns).
const WeightedKernels* weightedKernelsFor(Tier tier);
// The set of activeTier().
const WeightedKernels& activeWeightedKernels();

// The weighted mean colour of the runs at alpha (fitColor's rule).
rgba weightedFitColor(Plane target, Plane current, const Weighting& weights, const std::vector<Scanline>& lines,
                      std::uint8_t alpha, const WeightedKernels& kernels);
// The colour and alpha of the weighted least squares (fitColorAndAlpha's rule).
rgba weightedFitColorAndAlpha(Plane target, Plane current, const Weighting& weights,
                              const std::vector<Scanline>& lines, AlphaFit fit, const WeightedKernels& kernels);
// The weighted change when the runs are drawn in `color`, for any run list
// (drawnDelta's rule: a pixel listed k times is blended k times and counted
// k times).
std::uint64_t weightedDrawnDelta(Plane target, Plane current, const Weighting& weights, std::uint32_t height,
                                 const std::vector<Scanline>& lines, rgba color, RunOverlap overlap,
                                 const WeightedKernels& kernels);
// The weighted score after a weighted change of the total that gave `score`.
double weightedScoreFromDelta(const Weighting& weights, double score, std::uint64_t delta);
// The palette entry with the lowest weighted score (choosePaletteColor's rule).
PaletteChoice weightedChoosePaletteColor(Plane target, Plane current, const Weighting& weights,
                                         std::uint32_t height, const std::vector<Scanline>& lines,
                                         std::uint8_t alpha, const std::vector<rgba>& palette, double score,
                                         RunOverlap overlap, const WeightedKernels& kernels);

// The weighted total of squared differences of two pictures of `pixels`
// pixels, and the score it gives.
std::uint64_t weightedDifferenceTotal(const std::uint8_t* first, const std::uint8_t* second,
                                      const std::uint8_t* weights, std::size_t pixels);
double weightedScoreOfTotal(const Weighting& weights, std::uint64_t total);

} // namespace pixel
} // namespace primova
