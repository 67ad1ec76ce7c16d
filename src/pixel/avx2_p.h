// SPDX-License-Identifier: MIT
// avx2_p.h - the AVX2 tier: its kernels and their building blocks.
//
// Four pixels (16 channels) are widened to 16-bit lanes at a time; a run's
// last one to three pixels go through masked loads, whose masked-off lanes
// never touch memory, and one-pixel runs queue up into groups of four. The
// arithmetic is the exact integer rearrangement described in blend_p.h,
// colorsums_p.h and difference_p.h, so every AVX2 kernel equals its plain twin
// bit for bit. Where the tier is built, and when it runs: tier_p.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <primova/base/scanline.h>

#include "pixel/blend_p.h"
#include "pixel/colorsums_p.h"
#include "pixel/moments_p.h"
#include "pixel/plane_p.h"
#include "pixel/tier_p.h"

#ifdef PRIMOVA_AVX2_KERNELS
#include <immintrin.h>

namespace primova {
namespace pixel {

// The AVX2 forms of sumsPlain (colorsums_p.h), blendPlain (blend_p.h),
// differenceDeltaPlain (difference_p.h), blendDeltaPlain and
// blendDeltaStorePlain (energy_p.h), with the same contracts.
PRIMOVA_AVX2 void sumsAvx2(Plane target, Plane current, const Scanline* runs, std::size_t count, ChannelSums& out);
// The AVX2 form of momentsPlain (moments_p.h).
PRIMOVA_AVX2 void momentsAvx2(Plane target, Plane current, const Scanline* runs, std::size_t count, MomentSums& out);
PRIMOVA_AVX2 void blendAvx2(std::uint8_t* image, std::uint32_t width, const Scanline* runs, std::size_t count,
                            const BlendTerms& terms);
PRIMOVA_AVX2 std::uint64_t differenceDeltaAvx2(Plane target, Plane before, Plane after, const Scanline* runs,
                                               std::size_t count);
PRIMOVA_AVX2 std::uint64_t blendDeltaAvx2(Plane target, Plane current, const Scanline* runs, std::size_t count,
                                          const BlendTerms& terms);
PRIMOVA_AVX2 std::uint64_t blendDeltaStoreAvx2(Plane target, Plane current, std::uint8_t* out,
                                               std::uint32_t outWidth, const Scanline* runs, std::size_t count,
                                               const BlendTerms& terms);

namespace avx2 {

PRIMOVA_AVX2 inline __m256i widen(const std::uint8_t* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Lanes of the first `pixels` (1 to 3) pixels of four.
PRIMOVA_AVX2 inline __m128i pixelMask(std::int64_t pixels)
{
    return _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(pixels)), _mm_setr_epi32(0, 1, 2, 3));
}

PRIMOVA_AVX2 inline __m256i widenMasked(const std::uint8_t* p, __m128i mask)
{
    return _mm256_cvtepu8_epi16(_mm_maskload_epi32(reinterpret_cast<const int*>(p), mask));
}

PRIMOVA_AVX2 inline __m128i narrow(__m256i v)
{
    return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// Stores the first `pixels` (1 to 3) pixels of v; plain stores, since masked
// stores are slow on some processors.
PRIMOVA_AVX2 inline void storePixels(std::uint8_t* p, __m128i v, std::int64_t pixels)
{
    if (pixels & 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        if (pixels & 1) {
            const std::int32_t third = _mm_extract_epi32(v, 2);
            std::memcpy(p + 8, &third, 4);
        }
    } else {
        const std::int32_t first = _mm_cvtsi128_si32(v);
        std::memcpy(p, &first, 4);
    }
}

// BlendTerms spread over the lanes of four pixels.
struct Terms {
    __m256i inverse;
    __m256i offset;
    __m256i carry;
    __m256i m257;
};

PRIMOVA_AVX2 inline Terms loadTerms(const BlendTerms& terms)
{
    Terms k;
    k.inverse = _mm256_set1_epi16(static_cast<short>(terms.inverse));
    const short o0 = short(terms.offset[0]), o1 = short(terms.offset[1]), o2 = short(terms.offset[2]),
                o3 = short(terms.offset[3]);
    k.offset = _mm256_setr_epi16(o0, o1, o2, o3, o0, o1, o2, o3, o0, o1, o2, o3, o0, o1, o2, o3);
    const short c0 = short(terms.carry[0]), c1 = short(terms.carry[1]), c2 = short(terms.carry[2]),
                c3 = short(terms.carry[3]);
    k.carry = _mm256_setr_epi16(c0, c1, c2, c3, c0, c1, c2, c3, c0, c1, c2, c3, c0, c1, c2, c3);
    k.m257 = _mm256_set1_epi16(257);
    return k;
}

// The blended channels of 16 lanes d (see BlendTerms).
PRIMOVA_AVX2 inline __m256i blend16(__m256i d, const Terms& k)
{
    const __m256i p = _mm256_mullo_epi16(d, k.inverse);
    const __m256i q = _mm256_srli_epi16(_mm256_add_epi16(p, k.carry), 8);
    const __m256i v = _mm256_add_epi16(_mm256_add_epi16(p, k.offset), q);
    return _mm256_mulhi_epu16(v, k.m257);
}

// (t - to)^2 - (t - from)^2 per channel, summed in pairs into 32-bit lanes.
PRIMOVA_AVX2 inline __m256i change16(__m256i t, __m256i from, __m256i to)
{
    const __m256i e = _mm256_sub_epi16(from, to);
    const __m256i f = _mm256_sub_epi16(_mm256_add_epi16(t, t), _mm256_add_epi16(to, from));
    return _mm256_madd_epi16(e, f);
}

PRIMOVA_AVX2 inline __m256i change16Masked(__m256i t, __m256i from, __m256i to, __m256i laneMask)
{
    const __m256i e = _mm256_and_si256(_mm256_sub_epi16(from, to), laneMask);
    const __m256i f = _mm256_sub_epi16(_mm256_add_epi16(t, t), _mm256_add_epi16(to, from));
    return _mm256_madd_epi16(e, f);
}

// Changes of the squared difference accumulate in two sets of 32-bit lanes,
// which take 4096 groups of four pixels between them (a lane gains at most
// 2 * 255 * 510 per group) before they are moved into 64-bit lanes.
constexpr std::int64_t changeRoom = 4096;

struct ChangeLanes {
    __m256i a, b, wide;
    std::int64_t room;

    PRIMOVA_AVX2 ChangeLanes()
        : a(_mm256_setzero_si256()), b(_mm256_setzero_si256()), wide(_mm256_setzero_si256()), room(changeRoom)
    {
    }
    PRIMOVA_AVX2 void spend(std::int64_t groups)
    {
        room -= groups;
        if (room == 0)
            flush();
    }
    PRIMOVA_AVX2 void flush()
    {
        const __m256i sum = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(a)),
                                             _mm256_cvtepi32_epi64(_mm256_extracti128_si256(a, 1)));
        const __m256i sumB = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(b)),
                                              _mm256_cvtepi32_epi64(_mm256_extracti128_si256(b, 1)));
        wide = _mm256_add_epi64(wide, _mm256_add_epi64(sum, sumB));
        a = _mm256_setzero_si256();
        b = _mm256_setzero_si256();
        room = changeRoom;
    }
    PRIMOVA_AVX2 std::uint64_t total()
    {
        flush();
        alignas(32) std::int64_t lanes[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), wide);
        return std::uint64_t(lanes[0]) + std::uint64_t(lanes[1]) + std::uint64_t(lanes[2]) + std::uint64_t(lanes[3]);
    }
};

// Calls group(i, lanes) for the run's full groups of four pixels, two at a
// time into the two lane sets, in stretches that fit the lanes' room.
template <typename Group>
PRIMOVA_AVX2 inline void forGroups(std::int64_t groups, ChangeLanes& lanes, Group&& group)
{
    std::int64_t i = 0;
    while (groups > 0) {
        const std::int64_t stretch = groups < lanes.room ? groups : lanes.room;
        const std::int64_t end = i + stretch;
        for (; i + 2 <= end; i += 2) {
            lanes.a = _mm256_add_epi32(lanes.a, group(i));
            lanes.b = _mm256_add_epi32(lanes.b, group(i + 1));
        }
        if (i < end) {
            lanes.a = _mm256_add_epi32(lanes.a, group(i));
            ++i;
        }
        groups -= stretch;
        lanes.spend(stretch);
    }
}

// Single pixels (the one-pixel runs of lines and curves) queue up in a
// register until four of them make a group; the order of pixels does not
// matter to any sum. The queue fills from the top lane down.
struct PixelQueue {
    __m128i t, c;
    int count;

    PRIMOVA_AVX2 PixelQueue() : t(_mm_setzero_si128()), c(_mm_setzero_si128()), count(0) {}
    // True when the queue holds four pixels.
    PRIMOVA_AVX2 bool push(const std::uint8_t* tp, const std::uint8_t* cp)
    {
        std::int32_t tv, cv;
        std::memcpy(&tv, tp, 4);
        std::memcpy(&cv, cp, 4);
        t = _mm_or_si128(_mm_srli_si128(t, 4), _mm_slli_si128(_mm_cvtsi32_si128(tv), 12));
        c = _mm_or_si128(_mm_srli_si128(c, 4), _mm_slli_si128(_mm_cvtsi32_si128(cv), 12));
        return ++count == 4;
    }
    // Lanes of the queued pixels (the top `count` ones).
    PRIMOVA_AVX2 __m128i mask() const
    {
        return _mm_cmpgt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(3 - count));
    }
    PRIMOVA_AVX2 void clear()
    {
        t = _mm_setzero_si128();
        c = _mm_setzero_si128();
        count = 0;
    }
};

} // namespace avx2
} // namespace pixel
} // namespace primova

#endif
