// SPDX-License-Identifier: MIT
// palettefit_p.h - a shape's colour taken from a palette.
//
// The colour is the palette entry whose drawing, at the shape's alpha,
// lowers the squared difference most: every entry is drawn and scored
// exactly (not the entry nearest the free colour, which the blend's
// rounding and clamping can make a different one).
#pragma once

#include <cstdint>
#include <vector>

#include <primova/base/rgba.h>
#include <primova/base/scanline.h>

#include "pixel/energy_p.h"
#include "pixel/plane_p.h"

namespace primova {
namespace pixel {

struct KernelSet;

// A palette entry, with alpha, and the score the image has with it drawn.
struct PaletteChoice {
    rgba color;
    double score;
};

// The entry (its alpha replaced by `alpha`) whose scoreOf(colour) is lowest,
// compared as the scores they give, exactly as a search compares
// candidates; ties go to the earliest.
template <typename Score>
PaletteChoice bestPaletteEntry(const std::vector<rgba>& palette, std::uint8_t alpha, Score&& scoreOf)
{
    PaletteChoice best{rgba{0, 0, 0, 0}, 0.0};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const rgba color{palette[i].r, palette[i].g, palette[i].b, alpha};
        const double entryScore = scoreOf(color);
        if (i == 0 || entryScore < best.score)
            best = {color, entryScore};
    }
    return best;
}

// The entry (its alpha replaced by `alpha`) that gives the lowest score from
// `score`, the current image's; ties go to the earliest. The palette must not
// be empty.
PaletteChoice choosePaletteColor(Plane target, Plane current, std::uint32_t height,
                                 const std::vector<Scanline>& lines, std::uint8_t alpha,
                                 const std::vector<rgba>& palette, double score, RunOverlap overlap,
                                 const KernelSet& kernels);

} // namespace pixel
} // namespace primova
