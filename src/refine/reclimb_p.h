// SPDX-License-Identifier: MIT
// reclimb_p.h - one round of re-climbing every shape's geometry with all
// the others held fixed.
//
// The shapes go in waves of 32 consecutive ones. Each shape of a wave is
// taken out of the residual and hill-climbed through its own mutate slot (a
// mutation stays when its closed-form change of the error, at its best
// colour, is lower than the best so far; climbsums_p.h) against the picture
// as the earlier waves left it, with the shapes before it in its own wave
// where they were when the round began. Then, shape by shape in order, the
// climbed geometry is checked against the picture as it now is: it replaces
// the shape's own only when, at its best colour, it lowers the error more
// than the shape's own at its best colour does, and the shape goes back in. The picture below the
// shape is exact at that check; the shapes above it act through their
// transmittance, taken from the geometry they had when the round began
// (they come later, so they have not moved yet).
//
// Each shape stays inside its region (region_p.h). Shapes whose regions
// share no cell touch different pixels, so climbs and checks run on several
// threads at once with the result of the order above (schedule_p.h): the
// same whatever the number of threads.
#pragma once

#include <cstdint>
#include <vector>

#include <primova/base/rgba.h>

#include "refine/canvas_p.h"
#include "refine/render_p.h"
#include "refine/team_p.h"

namespace primova {
namespace refine {

struct ClimbSettings {
    std::uint32_t mutationLimit;
    std::uint32_t seed;
    std::uint32_t round;
    // Non-empty: each shape's colour is one of these entries.
    const std::vector<rgba>* palette = nullptr;
};

// `drawn` is render(canvas, layers); the layers get their new shapes,
// pieces and colours.
void reclimbLayers(const Canvas& canvas, std::vector<Layer>& layers, const Rendering& drawn,
                   const ClimbSettings& settings, Team& team);

// The seed of one shape's climb in one round.
std::uint32_t climbSeed(std::uint32_t seed, std::uint32_t round, std::uint32_t shape);

} // namespace refine
} // namespace primova
