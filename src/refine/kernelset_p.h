// SPDX-License-Identifier: MIT
// kernelset_p.h - the refine pass's kernels, a set per tier.
//
// The colour refit's sweep passes (sweep_p.h) and the climb's candidate sums
// (climbsums_p.h) have a form in each tier of the per-pixel kernels
// (pixel/tier_p.h), each giving the plain form's bits. The refine pass uses
// the set of the same active tier as the per-pixel kernels; the tests
// compare every tier's set with the plain one.
#pragma once

#include "pixel/tier_p.h"
#include "refine/climbsums_p.h"
#include "refine/sweep_p.h"

namespace primova {
namespace refine {

struct RefineKernels {
    SweepKernels sweep;
    ClimbSumsKernel climbSums;
};

// The tier's set; null when the tier does not run here (pixel::tierRuns).
const RefineKernels* refineKernelsFor(pixel::Tier tier);
// The set of pixel::activeTier().
const RefineKernels& activeRefineKernels();

} // namespace refine
} // namespace primova
