// SPDX-License-Identifier: MIT
// colorrefit_p.h - all colours of a run refit together, geometry and alpha
// fixed.
//
// The library's blend moves a channel v to about b v + g c - 1/2, with
// b = (257/256)(255 - a)/255 and g = (257/256) a/255, so the final picture
// is linear in the colours: a shape's weight on a pixel is g times the
// product of the b of the shapes drawn over it later (one pass from the last
// shape to the first), and the start colour's weight is the product of all
// of them. Projected Gauss-Seidel then minimises the squared error: each
// colour in turn, the start colour first, moves to the best whole value in
// its bounds given all the others, and the residual follows. It starts from
// the exact residual of the drawn picture, so the rounding of the blend is
// in the starting point and only the changes are linearised.
#pragma once

#include <cstdint>
#include <vector>

#include <primova/base/rgba.h>

#include "refine/canvas_p.h"
#include "refine/render_p.h"
#include "refine/team_p.h"

namespace primova {
namespace refine {

struct ColorFit {
    std::vector<rgba> colors; // one per layer, alpha kept
    rgba startColor;
};

// `drawn` is render(canvas, layers). The start colour moves only when
// refitStart is set and the canvas has a flat start, within 0 .. its alpha.
// With a palette, each layer's colour is the entry bestPaletteColor gives.
ColorFit refitColors(const Canvas& canvas, const std::vector<Layer>& layers, const Rendering& drawn,
                     std::uint32_t sweeps, bool refitStart, const std::vector<rgba>& palette, Team& team);

// The weights of one blend done `times` times over: keep^times, and the
// gain of the colour, g (1 + keep + ... + keep^(times - 1)).
struct BlendWeights {
    float keep;
    float gain;
};
BlendWeights blendWeights(std::uint8_t alpha, std::uint32_t times);

// The best whole value in 0 .. limit for a colour channel at `value`, given
// the sum of weight times residual and the sum of squared weights.
std::uint8_t bestChannel(std::uint8_t value, double weightedResidual, double squaredWeights, std::uint8_t limit);

// The change of the squared error when a colour moves from `from` to `to`:
// the sum over the channels of x^2 squaredWeights - 2 x weightedResidual[k],
// x = to - from.
double colorMoveChange(rgba from, rgba to, const double* weightedResidual, double squaredWeights);

// The palette entry, with from's alpha, whose move from `from` lowers the
// error most (colorMoveChange), ties to `from` itself when it is an entry,
// else to the earliest. The palette must not be empty.
rgba bestPaletteColor(rgba from, const double* weightedResidual, double squaredWeights,
                      const std::vector<rgba>& palette);

} // namespace refine
} // namespace primova
