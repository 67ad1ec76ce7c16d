// SPDX-License-Identifier: MIT
// scoring_p.h - the pixel kernels as the searches call them: candidate scores
// on bitmaps.
//
// The per-pixel work is done by the kernels of pixel/; these take the
// bitmaps and the score a search holds. A search pins one kernel set for
// all its candidates (KernelSet, activeKernels).
#pragma once

#include <cstdint>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/base/scanline.h>

#include "pixel/alphafit_p.h"
#include "pixel/energy_p.h"
#include "pixel/palettefit_p.h"
#include "pixel/kernelset_p.h"
#include "pixel/plane_p.h"
#include "pixel/weighted_p.h"

namespace primova {
namespace core {
namespace detail {

// The kernel names the searches use.
using pixel::activeKernels;
using pixel::AlphaFit;
using pixel::KernelSet;
using pixel::planeOf;
using pixel::RunOverlap;

// computeColor with the given kernels.
rgba fitColor(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines, std::uint8_t alpha,
              const KernelSet& kernels = activeKernels());

// How a shape's colour is chosen: fitted at the fixed alpha, with its own
// alpha when alphaFit is on, or the best entry of a non-empty palette at
// the fixed alpha; with weights, the fit and every score are weighted
// (pixel/weighted_p.h) and the weighted kernels of the active tier do it.
struct ColorRule {
    AlphaFit alphaFit;
    const std::vector<rgba>* palette = nullptr; // null or empty: any colour
    const pixel::Weighting* weights = nullptr;  // null: every pixel counts once
    bool fromPalette() const { return palette && !palette->empty(); }
};

// The colour a shape is drawn in, by the rule; palette entries are ranked
// by the score they give from `score`, the current image's.
rgba fitShapeColor(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                   std::uint8_t alpha, ColorRule rule, double score, const KernelSet& kernels = activeKernels());

// differencePartial(target, current, drawn, score, lines), where drawn is
// current after drawLines(drawn, color, lines), computed without writing
// any image.
double scoreDrawn(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines, rgba color,
                  double score, RunOverlap overlap, const KernelSet& kernels = activeKernels());

// scoreDrawn, weighted when weights are given.
double scoreDrawn(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines, rgba color,
                  double score, RunOverlap overlap, const pixel::Weighting* weights);

// defaultEnergyFunction without its scratch image: the same score, nothing
// written.
double energyWithoutBuffer(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                           std::uint8_t alpha, double score, RunOverlap overlap,
                           const KernelSet& kernels = activeKernels());
// The same with the shape's colour from fitShapeColor.
double energyWithoutBuffer(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                           std::uint8_t alpha, ColorRule rule, double score, RunOverlap overlap,
                           const KernelSet& kernels = activeKernels());

// The score from the previous one and the wrapped change of the total.
double scoreFromDelta(const Bitmap& target, double score, std::uint64_t delta);

} // namespace detail
} // namespace core
} // namespace primova
