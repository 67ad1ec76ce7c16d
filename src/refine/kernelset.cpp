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
    if (!pixel::tierRuns(tier))
        return nullptr;
    switch (tier) {
    case pixel::Tier::Plain:
        return &plainSet;
#ifdef PRIMOVA_AVX2_KERNELS
    case pixel::Tier::Avx2:
    // The refine kernels have no AVX-512 forms: that tier runs the AVX2 ones.
    case pixel::Tier::Avx512:
        return &avx2Set;
#endif
#ifdef PRIMOVA_SIMD128_KERNELS
    case pixel::Tier::Simd128:
        return &simd128Set;
#endif
    default:
        return nullptr;
    }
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
