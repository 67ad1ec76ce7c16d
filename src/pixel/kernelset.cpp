// SPDX-License-Identifier: MIT
// kernelset.cpp - the plain, AVX2, AVX-512 and SIMD128 kernel sets, and the
// one in use.
#include "pixel/kernelset_p.h"

#include "pixel/avx2_p.h"
#include "pixel/avx512_p.h"
#include "pixel/difference_p.h"
#include "pixel/energy_p.h"
#include "pixel/simd128_p.h"

namespace primova {
namespace pixel {
namespace {

const KernelSet plainSet = {sumsPlain, blendDeltaPlain, blendDeltaStorePlain, blendPlain, differenceDeltaPlain,
                            momentsPlain};

#ifdef PRIMOVA_AVX2_KERNELS
const KernelSet avx2Set = {sumsAvx2, blendDeltaAvx2, blendDeltaStoreAvx2, blendAvx2, differenceDeltaAvx2,
                           momentsAvx2};
#endif

#ifdef PRIMOVA_AVX512_KERNELS
// Only the two passes every candidate pays have AVX-512 forms.
const KernelSet avx512Set = {sumsAvx512, blendDeltaAvx512, blendDeltaStoreAvx2, blendAvx2, differenceDeltaAvx2,
                             momentsAvx2};
#endif

#ifdef PRIMOVA_SIMD128_KERNELS
const KernelSet simd128Set = {sumsSimd128, blendDeltaSimd128, blendDeltaStoreSimd128, blendSimd128,
                              differenceDeltaSimd128, momentsSimd128};
#endif

} // namespace

const KernelSet* kernelsFor(Tier tier)
{
    return setOfTier(tier, &plainSet, PRIMOVA_AVX2_SET(avx2Set), PRIMOVA_SIMD128_SET(simd128Set),
                     PRIMOVA_AVX512_SET(avx512Set));
}

const KernelSet& plainKernels()
{
    return plainSet;
}

const KernelSet& activeKernels()
{
#ifdef PRIMOVA_SIMD128_KERNELS
    // The build chose the tier (tier_p.h), and a module keeps no set that it
    // never runs.
    return simd128Set;
#else
    static const KernelSet& chosen = *kernelsFor(activeTier());
    return chosen;
#endif
}

} // namespace pixel
} // namespace primova
