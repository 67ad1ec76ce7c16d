// SPDX-License-Identifier: MIT
// reclimb_p.h - one round of re-climbing every shape's geometry with all
// the others held fixed.
//
// Shape by shape, from the first: the shape is taken out of the residual,
// hill-climbed through its own mutate slot (a mutation stays when its
// closed-form change of the error, at its best colour, is lower than the
// best so far; climbsums_p.h), and put back with the geometry and colour it
// ends with. The picture below the shape is kept exact; the shapes above it
// act through their transmittance, taken from the geometry they had when
// the round began (they come later, so they have not moved yet).
//
// Each shape stays inside its region (region_p.h). Shapes whose regions
// share no cell touch different pixels, so they run on several threads at
// once with the result of the plain order (schedule_p.h).
#pragma once

#include <cstdint>
#include <vector>

#include "refine/canvas_p.h"
#include "refine/render_p.h"
#include "refine/team_p.h"

namespace primova {
namespace refine {

struct ClimbSettings {
    std::uint32_t mutationLimit;
    std::uint32_t seed;
    std::uint32_t round;
};

// `drawn` is render(canvas, layers); the layers get their new shapes,
// pieces and colours.
void reclimbLayers(const Canvas& canvas, std::vector<Layer>& layers, const Rendering& drawn,
                   const ClimbSettings& settings, Team& team);

// The seed of one shape's climb in one round.
std::uint32_t climbSeed(std::uint32_t seed, std::uint32_t round, std::uint32_t shape);

} // namespace refine
} // namespace primova
