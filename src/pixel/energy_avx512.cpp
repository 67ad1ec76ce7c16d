// SPDX-License-Identifier: MIT
// energy_avx512.cpp - the AVX-512 blend-and-score pass: blend eight pixels at
// a time and add up the change of their squared difference.

#include "pixel/avx512_p.h"

#ifdef PRIMOVA_AVX512_KERNELS

#include "pixel/avx2_p.h"

namespace primova {
namespace pixel {
namespace {

using namespace avx512;

// BlendTerms spread over the lanes of eight pixels.
struct Terms512 {
    __m512i inverse, offset, carry, m257;
};

PRIMOVA_AVX512 Terms512 loadTerms512(const BlendTerms& terms)
{
    const avx2::Terms k = avx2::loadTerms(terms);
    return {_mm512_broadcast_i64x4(k.inverse), _mm512_broadcast_i64x4(k.offset), _mm512_broadcast_i64x4(k.carry),
            _mm512_broadcast_i64x4(k.m257)};
}

// The blended channels of 32 lanes d, as avx2::blend16.
PRIMOVA_AVX512 inline __m512i blend32(__m512i d, const Terms512& k)
{
    const __m512i p = _mm512_mullo_epi16(d, k.inverse);
    const __m512i q = _mm512_srli_epi16(_mm512_add_epi16(p, k.carry), 8);
    const __m512i v = _mm512_add_epi16(_mm512_add_epi16(p, k.offset), q);
    return _mm512_mulhi_epu16(v, k.m257);
}

// acc plus (t - to)^2 - (t - from)^2 of the lanes in `lanes`, summed in
// pairs into 32-bit lanes; the others add nothing.
PRIMOVA_AVX512 inline __m512i addChange(__m512i acc, __m512i t, __m512i from, __m512i to, __mmask32 lanes)
{
    const __m512i e = _mm512_maskz_sub_epi16(lanes, from, to);
    const __m512i f = _mm512_sub_epi16(_mm512_add_epi16(t, t), _mm512_add_epi16(to, from));
    return _mm512_dpwssd_epi32(acc, e, f);
}

// Two sets of 32-bit lanes that take 4096 groups of eight pixels between
// them (a lane gains at most 2 * 255 * 510 per group), moved into 64-bit
// lanes before they could overflow.
struct ChangeLanes512 {
    __m512i a, b, wide;
    std::int64_t room = 4096;

    PRIMOVA_AVX512 ChangeLanes512() : a(_mm512_setzero_si512()), b(_mm512_setzero_si512()), wide(_mm512_setzero_si512())
    {
    }

    PRIMOVA_AVX512 void spend(std::int64_t groups)
    {
        room -= groups;
        if (room == 0)
            flush();
    }
    PRIMOVA_AVX512 void flush()
    {
        const __m512i sumA = _mm512_add_epi64(_mm512_cvtepi32_epi64(_mm512_castsi512_si256(a)),
                                              _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(a, 1)));
        const __m512i sumB = _mm512_add_epi64(_mm512_cvtepi32_epi64(_mm512_castsi512_si256(b)),
                                              _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(b, 1)));
        wide = _mm512_add_epi64(wide, _mm512_add_epi64(sumA, sumB));
        a = _mm512_setzero_si512();
        b = _mm512_setzero_si512();
        room = 4096;
    }
    PRIMOVA_AVX512 std::uint64_t total()
    {
        flush();
        return std::uint64_t(_mm512_reduce_add_epi64(wide));
    }
};

} // namespace

PRIMOVA_AVX512 std::uint64_t blendDeltaAvx512(Plane target, Plane current, const Scanline* runs, std::size_t count,
                                              const BlendTerms& terms)
{
    const Terms512 k = loadTerms512(terms);
    ChangeLanes512 lanes;
    avx2::PixelQueue queue;
    const __mmask32 all = ~__mmask32(0);
    // A full queue: four pixels, the low half of the lanes.
    const __mmask32 queued = 0xffffu;
    for (std::size_t i = 0; i < count; ++i) {
        const RunStart run = runStart(runs[i], target, current);
        if (run.pixels == 0)
            continue;
        const std::uint8_t* t = run.target;
        const std::uint8_t* c = run.current;
        const std::int64_t n = run.pixels;
        if (n == 1) {
            if (queue.push(t, c)) {
                const __m512i c16 = _mm512_zextsi256_si512(_mm256_cvtepu8_epi16(queue.c));
                const __m512i t16 = _mm512_zextsi256_si512(_mm256_cvtepu8_epi16(queue.t));
                lanes.a = addChange(lanes.a, t16, c16, blend32(c16, k), queued);
                lanes.spend(1);
                queue.clear();
            }
            continue;
        }
        std::int64_t groups = n >> 3;
        std::int64_t g = 0;
        while (groups > 0) {
            const std::int64_t stretch = groups < lanes.room ? groups : lanes.room;
            const std::int64_t end = g + stretch;
            for (; g + 2 <= end; g += 2) {
                const __m512i c0 = widen8(c + 32 * g), c1 = widen8(c + 32 * g + 32);
                lanes.a = addChange(lanes.a, widen8(t + 32 * g), c0, blend32(c0, k), all);
                lanes.b = addChange(lanes.b, widen8(t + 32 * g + 32), c1, blend32(c1, k), all);
            }
            if (g < end) {
                const __m512i c0 = widen8(c + 32 * g);
                lanes.a = addChange(lanes.a, widen8(t + 32 * g), c0, blend32(c0, k), all);
                ++g;
            }
            groups -= stretch;
            lanes.spend(stretch);
        }
        if (n & 7) {
            const std::int64_t done = 32 * (n >> 3);
            const __mmask32 bytes = __mmask32((std::uint64_t(1) << (4 * (n & 7))) - 1);
            const __m512i c16 = widen8Masked(c + done, bytes);
            lanes.b = addChange(lanes.b, widen8Masked(t + done, bytes), c16, blend32(c16, k), bytes);
            lanes.spend(1);
        }
    }
    if (queue.count > 0) {
        // The queue fills from its top pixel down.
        const __mmask32 held = queued & ~__mmask32((1u << (4 * (4 - queue.count))) - 1);
        const __m512i c16 = _mm512_zextsi256_si512(_mm256_cvtepu8_epi16(queue.c));
        const __m512i t16 = _mm512_zextsi256_si512(_mm256_cvtepu8_epi16(queue.t));
        lanes.a = addChange(lanes.a, t16, c16, blend32(c16, k), held);
    }
    return lanes.total();
}

} // namespace pixel
} // namespace primova

#endif
