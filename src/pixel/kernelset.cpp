// SPDX-License-Identifier: MIT
// kernelset.cpp - the plain, AVX2 and SIMD128 kernel sets, and the one this
// processor uses.
#include "pixel/kernelset_p.h"

#include "pixel/avx2_p.h"
#include "pixel/difference_p.h"
#include "pixel/energy_p.h"
#include "pixel/simd128_p.h"

namespace primova {
namespace pixel {
namespace {

const KernelSet plainSet = {"plain", sumsPlain, blendDeltaPlain, blendDeltaStorePlain, blendPlain,
                            differenceDeltaPlain, momentsPlain};

#ifdef PRIMOVA_AVX2_KERNELS
const KernelSet avx2Set = {"avx2", sumsAvx2, blendDeltaAvx2, blendDeltaStoreAvx2, blendAvx2, differenceDeltaAvx2,
                           momentsAvx2};
#endif

#ifdef PRIMOVA_SIMD128_KERNELS
const KernelSet simd128Set = {"simd128", sumsSimd128, blendDeltaSimd128, blendDeltaStoreSimd128, blendSimd128,
                              differenceDeltaSimd128, momentsSimd128};
#endif

} // namespace

const KernelSet& plainKernels()
{
    return plainSet;
}

const KernelSet* avx2Kernels()
{
#ifdef PRIMOVA_AVX2_KERNELS
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported ? &avx2Set : nullptr;
#else
    return nullptr;
#endif
}

const KernelSet* simd128Kernels()
{
#ifdef PRIMOVA_SIMD128_KERNELS
    return &simd128Set;
#else
    return nullptr;
#endif
}

const KernelSet& activeKernels()
{
#ifdef PRIMOVA_SIMD128_KERNELS
    static const KernelSet& chosen = simd128Set;
#else
    static const KernelSet& chosen = avx2Kernels() ? *avx2Kernels() : plainSet;
#endif
    return chosen;
}

} // namespace pixel
} // namespace primova
