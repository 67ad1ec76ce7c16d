// SPDX-License-Identifier: MIT
// kernelset.cpp - the plain, AVX2 and SIMD128 sets of the refine pass's
// kernels (the AVX-512 tier runs the AVX2 set), and the one in use.
#include "refine/kernelset_p.h"

namespace primova {
namespace refine {
namespace {

const RefineKernels plainSet{{sweepSumsPlain, sweepMovePlain}, climbSumsPlain};

#ifdef PRIMOVA_AVX2_KERNELS
const RefineKernels avx2Set{{sweepSumsAvx2, sweepMoveAvx2}, climbSumsAvx2};
#endif

#ifdef PRIMOVA_SIMD128_KERNELS
const RefineKernels simd128Set{{sweepSumsSimd128, sweepMoveSimd128}, climbSumsSimd128};
#endif

} // namespace

const RefineKernels* refineKernelsFor(pixel::Tier tier)
{
    return pixel::setOfTier(tier, &plainSet, PRIMOVA_AVX2_SET(avx2Set), PRIMOVA_SIMD128_SET(simd128Set));
}

const RefineKernels& activeRefineKernels()
{
#ifdef PRIMOVA_SIMD128_KERNELS
    // The build chose the tier (pixel/tier_p.h), and a module keeps no set
    // that it never runs.
    return simd128Set;
#else
    static const RefineKernels& chosen = *refineKernelsFor(pixel::activeTier());
    return chosen;
#endif
}

} // namespace refine
} // namespace primova
