// SPDX-License-Identifier: MIT
// climbplanes_p.h - what one shape's climb reads, laid out over its region
// once: E for each channel and the sum of squared residuals (see
// climbsums_p.h).
#pragma once

#include <cstdint>
#include <vector>

#include "refine/climbsums_p.h"
#include "refine/pieces_p.h"

namespace primova {
namespace refine {

// The round's whole-picture planes: the picture below the shape being
// climbed, exact, and the residual target - picture per channel (the alpha
// plane only when alphaChannel).
struct RoundPlanes {
    std::uint8_t* below;
    float* residual[4];
    std::uint32_t width;
    bool alphaChannel;
};

// Per-thread storage of the region planes; it only grows.
struct ClimbPlanes {
    std::vector<float> error[4];
    std::vector<float> squares;
};

// Fills `planes` over `region` for a shape of colour c0 (whose alpha it is
// drawn with), with `through` its transmittance over the region, and
// returns the view the climb reads.
ClimbView prepareClimb(const RoundPlanes& round, const Box& region, const float* through, rgba c0,
                       ClimbPlanes& planes);

} // namespace refine
} // namespace primova
