// SPDX-License-Identifier: MIT
// avx512_p.h - the AVX-512 tier: the colour sums and the blend-and-score
// pass, eight pixels (32 channels in 16-bit lanes) at a time.
//
// The arithmetic is the AVX2 tier's (avx2_p.h) on twice the lanes; a run's
// last one to seven pixels go through byte-masked loads, whose masked-off
// bytes are never read, and the change of the squared difference is added
// up with the VNNI multiply-add. Every kernel equals its plain twin bit for
// bit. The tier's other kernels are the AVX2 ones (kernelset.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/base/scanline.h>

#include "pixel/blend_p.h"
#include "pixel/colorsums_p.h"
#include "pixel/plane_p.h"
#include "pixel/tier_p.h"

// GCC 12 takes the undefined start values inside the AVX-512 headers'
// widening and broadcast intrinsics for reads of uninitialised variables, a
// false alarm, in every file that includes this header first.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#ifdef PRIMOVA_AVX512_KERNELS
#include <immintrin.h>

namespace primova {
namespace pixel {

// The AVX-512 forms of sumsPlain (colorsums_p.h) and blendDeltaPlain
// (energy_p.h), with the same contracts.
PRIMOVA_AVX512 void sumsAvx512(Plane target, Plane current, const Scanline* runs, std::size_t count,
                               ChannelSums& out);
PRIMOVA_AVX512 std::uint64_t blendDeltaAvx512(Plane target, Plane current, const Scanline* runs, std::size_t count,
                                              const BlendTerms& terms);

namespace avx512 {

// Eight pixels widened to 16-bit lanes.
PRIMOVA_AVX512 inline __m512i widen8(const std::uint8_t* p)
{
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// The same for the pixels whose bytes are set in `bytes`; the others are
// zero and never read.
PRIMOVA_AVX512 inline __m512i widen8Masked(const std::uint8_t* p, __mmask32 bytes)
{
    return _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(bytes, p));
}

} // namespace avx512
} // namespace pixel
} // namespace primova

#endif
