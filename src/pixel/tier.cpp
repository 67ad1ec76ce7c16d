// SPDX-License-Identifier: MIT
// tier.cpp - the one question to the processor, and the tier it makes.
#include "pixel/tier_p.h"

namespace primova {
namespace pixel {

// A value outside the enumeration also ends up as "plain", through the return after the switch.
const char* tierName(Tier tier)
{
    switch (tier) {
    case Tier::Avx2:
        return "avx2";
    case Tier::Avx512:
        return "avx512";
    case Tier::Simd128:
        return "simd128";
    case Tier::Plain:
        break;
    }
    return "plain";
}

bool tierRuns(Tier tier)
{
    switch (tier) {
    case Tier::Plain:
        return true;
    case Tier::Avx2: {
#ifdef PRIMOVA_AVX2_KERNELS
        // A static local, so the processor is asked on the first call and later calls reuse the
        // answer.
        static const bool supported = __builtin_cpu_supports("avx2");
        return supported;
#else
        return false;
#endif
    }
    case Tier::Avx512: {
#ifdef PRIMOVA_AVX512_KERNELS
        // AVX2 is required too, because a family without AVX-512 forms runs its AVX2 set on this
        // tier.
        static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                                      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                                      __builtin_cpu_supports("avx512vnni");
        return supported;
#else
        return false;
#endif
    }
    case Tier::Simd128:
#ifdef PRIMOVA_SIMD128_KERNELS
        return true;
#else
        return false;
#endif
    }
    return false;
}

Tier activeTier()
{
    // Tried from the fastest down. Plain needs no test as the last resort, so the result is a tier
    // for which tierRuns is true.
    static const Tier chosen = tierRuns(Tier::Avx512)    ? Tier::Avx512
                               : tierRuns(Tier::Avx2)    ? Tier::Avx2
                               : tierRuns(Tier::Simd128) ? Tier::Simd128
                                                         : Tier::Plain;
    return chosen;
}

} // namespace pixel
} // namespace primova
