// SPDX-License-Identifier: MIT
// palettefit.cpp - the palette entry that scores best.
#include "pixel/palettefit_p.h"

#include "pixel/difference_p.h"
#include "pixel/kernelset_p.h"

namespace primova {
namespace pixel {

PaletteChoice choosePaletteColor(Plane target, Plane current, std::uint32_t height,
                                 const std::vector<Scanline>& lines, std::uint8_t alpha,
                                 const std::vector<rgba>& palette, double score, RunOverlap overlap,
                                 const KernelSet& kernels)
{
    // Checked once for all the entries.
    if (overlap == RunOverlap::Unknown && runsAreDisjoint(lines, height))
        overlap = RunOverlap::Disjoint;
    return bestPaletteEntry(palette, alpha, [&](rgba color) {
        const std::uint64_t delta = drawnDelta(target, current, height, lines, color, overlap, kernels);
        return scoreFromDelta(target.width, height, score, delta);
    });
}

} // namespace pixel
} // namespace primova
