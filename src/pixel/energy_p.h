// SPDX-License-Identifier: MIT
// energy_p.h - the energy kernel: the change of the squared difference when a
// colour is drawn over runs, without drawing them.
//
// The candidate score is the score after drawLines(current, colour, runs).
// When no pixel is listed twice that is one pass per pixel: blend, score,
// and for the default energy store the blended pixel into its scratch image.
// Lists that repeat pixels (crossing lines and curves, overlapping runs) are
// cut into pieces of equal multiplicity: a pixel listed k times is blended k
// times and its change counted k times, exactly as drawing the runs and
// then differencePartial over them would count it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <primova/base/rgba.h>
#include <primova/base/scanline.h>

#include "pixel/blend_p.h"
#include "pixel/kernelset_p.h"
#include "pixel/plane_p.h"

namespace primova {
namespace pixel {

// Change of the squared difference against target when every pixel of the
// runs goes from current to current blended with the terms, each pixel
// once: the runs must not share a pixel. Runs with x1 > x2 are skipped; all
// others must lie inside every image. The AVX2 twins are blendDeltaAvx2 and
// blendDeltaStoreAvx2 (avx2_p.h).
std::uint64_t blendDeltaPlain(Plane target, Plane current, const Scanline* runs, std::size_t count,
                              const BlendTerms& terms);
// The same, also writing the blended pixels into out (outWidth pixels a row).
std::uint64_t blendDeltaStorePlain(Plane target, Plane current, std::uint8_t* out, std::uint32_t outWidth,
                                   const Scanline* runs, std::size_t count, const BlendTerms& terms);

// What the caller knows of a run list: Disjoint when no pixel is listed
// twice, Unknown when that still has to be checked.
enum class RunOverlap { Unknown, Disjoint };

// True when no pixel of the runs is listed twice (runs must lie inside an
// image of `height` rows).
bool runsAreDisjoint(const std::vector<Scanline>& lines, std::uint32_t height);

// Change of the squared difference against target when the runs are drawn
// over current in `color` (images of `height` rows), for any run list.
std::uint64_t drawnDelta(Plane target, Plane current, std::uint32_t height, const std::vector<Scanline>& lines,
                         rgba color, RunOverlap overlap, const KernelSet& kernels);

} // namespace pixel
} // namespace primova
