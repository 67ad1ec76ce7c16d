// SPDX-License-Identifier: MIT
// tier_p.h - the kernel tiers: which of them this build has, which this
// processor runs, and the one the library uses.
//
// Every kernel family has a plain form, loops any processor runs; on x86-64
// an AVX2 form and in WebAssembly built for SIMD128 a SIMD128 form, each
// giving exactly the plain form's bits. The AVX-512 tier has forms of its
// own only for the two passes every candidate pays (the colour sums and the
// blend-and-score); its other members are the AVX2 forms. The families are the per-pixel
// kernels (pixel/kernelset_p.h) and the refine pass's sweep passes and climb
// sums (refine/kernelset_p.h); each keeps one set per tier. Whether a tier
// runs is asked here and nowhere else, and the tier in use is chosen once
// per process for every family alike: AVX-512 (with BW, VL and VNNI) where
// the processor has it, else AVX2, SIMD128 where the build has it, plain
// everywhere else.
//
// PRIMOVA_PLAIN_KERNELS_ONLY leaves out every fast tier (a reference build
// for speed comparisons).
#pragma once

// AVX2 is built on x86-64 with GCC or Clang. Only the functions marked
// PRIMOVA_AVX2 are compiled for it, and they run only once tierRuns said so,
// so the rest of the library stays baseline x86-64.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(PRIMOVA_PLAIN_KERNELS_ONLY)
#define PRIMOVA_AVX2_KERNELS 1
#define PRIMOVA_AVX2 __attribute__((target("avx2")))
// PRIMOVA_NO_AVX512_KERNELS leaves the AVX-512 tier out (for a compiler
// that cannot build it); the AVX2 tier then stays the fastest.
#ifndef PRIMOVA_NO_AVX512_KERNELS
#define PRIMOVA_AVX512_KERNELS 1
#define PRIMOVA_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vnni")))
#endif
#endif

// SIMD128 is built when the compiler targets it (-msimd128). A module built
// so loads only in engines that run SIMD128, so the choice is made at build
// time.
#if defined(__wasm_simd128__) && !defined(PRIMOVA_PLAIN_KERNELS_ONLY)
#define PRIMOVA_SIMD128_KERNELS 1
#endif

// A set of the AVX2, AVX-512 or SIMD128 tier where the build has that
// tier, null elsewhere, for setOfTier.
#ifdef PRIMOVA_AVX512_KERNELS
#define PRIMOVA_AVX512_SET(set) (&(set))
#else
#define PRIMOVA_AVX512_SET(set) nullptr
#endif
#ifdef PRIMOVA_AVX2_KERNELS
#define PRIMOVA_AVX2_SET(set) (&(set))
#else
#define PRIMOVA_AVX2_SET(set) nullptr
#endif
#ifdef PRIMOVA_SIMD128_KERNELS
#define PRIMOVA_SIMD128_SET(set) (&(set))
#else
#define PRIMOVA_SIMD128_SET(set) nullptr
#endif

namespace primova {
namespace pixel {

enum class Tier { Plain, Avx2, Avx512, Simd128 };

// Every tier, plain first, each after those it is faster than: what the
// tests and benchmarks go through.
inline constexpr Tier allTiers[] = {Tier::Plain, Tier::Avx2, Tier::Avx512, Tier::Simd128};

// "plain", "avx2", "avx512", "simd128".
const char* tierName(Tier tier);
// True when this build has the tier and this processor runs it; the
// processor is asked once.
bool tierRuns(Tier tier);
// The fastest tier that runs, chosen once.
Tier activeTier();

// A family's set of a tier, given its sets (null for a tier the build leaves
// out: PRIMOVA_AVX2_SET, PRIMOVA_SIMD128_SET): null when the tier does not run here.
template <typename Set>
struct SetOf {
    using type = Set;
};
// The plain set names the family; the others may be nullptr. A family
// without AVX-512 forms runs its AVX2 ones on that tier.
template <typename Set>
const Set* setOfTier(Tier tier, const Set* plain, const typename SetOf<Set>::type* avx2,
                     const typename SetOf<Set>::type* simd128, const typename SetOf<Set>::type* avx512 = nullptr)
{
    if (!tierRuns(tier))
        return nullptr;
    switch (tier) {
    case Tier::Plain:
        return plain;
    case Tier::Avx2:
        return avx2;
    case Tier::Avx512:
        return avx512 ? avx512 : avx2;
    case Tier::Simd128:
        return simd128;
    }
    return nullptr;
}

} // namespace pixel
} // namespace primova
