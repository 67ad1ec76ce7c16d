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
    PaletteChoice best{rgba{0, 0, 0, 0}, 0.0};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const rgba color{palette[i].r, palette[i].g, palette[i].b, alpha};
        const std::uint64_t delta = drawnDelta(target, current, height, lines, color, overlap, kernels);
        // Compared as the scores they give, exactly as a search compares
        // candidates.
        const double entryScore = scoreFromDelta(target.width, height, score, delta);
        if (i == 0 || entryScore < best.score)
            best = {color, entryScore};
    }
    return best;
}

} // namespace pixel
} // namespace primova
