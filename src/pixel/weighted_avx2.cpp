// SPDX-License-Identifier: MIT
// weighted_avx2.cpp - the AVX2 weighted kernels.
//
// Four pixels and their weights are widened to 16-bit lanes at a time, as
// the unweighted kernels do (avx2_p.h); a masked-off pixel has weight 0, so
// it adds nothing to any sum. w * t and w * c fit a 16-bit lane, w times a
// channel's change (c - v) fits one signed, and the change then comes from
// one multiply-add, in 32-bit lanes folded into 64 bits before they can
// overflow.
#include "pixel/avx2_p.h"
#include "pixel/weighted_p.h"

#ifdef PRIMOVA_AVX2_KERNELS

namespace primova {
namespace pixel {
namespace {

using namespace avx2;

// Single pixels queue up into groups of four, with their weights.
struct WeightedQueue {
    PixelQueue pixels;
    __m128i w;

    PRIMOVA_AVX2 WeightedQueue() : w(_mm_setzero_si128()) {}

    PRIMOVA_AVX2 bool push(const std::uint8_t* tp, const std::uint8_t* cp, const std::uint8_t* wp)
    {
        std::int32_t wv;
        std::memcpy(&wv, wp, 4);
        w = _mm_or_si128(_mm_srli_si128(w, 4), _mm_slli_si128(_mm_cvtsi32_si128(wv), 12));
        return pixels.push(tp, cp);
    }
    PRIMOVA_AVX2 void clear()
    {
        pixels.clear();
        w = _mm_setzero_si128();
    }
};

// Calls group(t, c, w) with each group of four pixels of the runs in 16-bit
// lanes, a run's last one to three pixels and the queued single pixels
// with zero weight in their empty lanes.
template <typename Group>
PRIMOVA_AVX2 inline void forWeightedGroups(Plane target, Plane current, Plane weights, const Scanline* runs,
                                           std::size_t count, Group&& group)
{
    WeightedQueue queue;
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* c = current.data + offsetOf(run.x1, run.y, current.width);
        const std::uint8_t* w = weights.data + offsetOf(run.x1, run.y, weights.width);
        const std::int64_t n = std::int64_t(run.x2) - run.x1 + 1;
        if (n == 1) {
            if (queue.push(t, c, w)) {
                group(_mm256_cvtepu8_epi16(queue.pixels.t), _mm256_cvtepu8_epi16(queue.pixels.c),
                      _mm256_cvtepu8_epi16(queue.w));
                queue.clear();
            }
            continue;
        }
        for (std::int64_t g = n >> 2; g > 0; --g, t += 16, c += 16, w += 16)
            group(widen(t), widen(c), widen(w));
        if ((n & 3) != 0) {
            const __m128i mask = pixelMask(n & 3);
            group(widenMasked(t, mask), widenMasked(c, mask), widenMasked(w, mask));
        }
    }
    if (queue.pixels.count > 0)
        group(_mm256_cvtepu8_epi16(queue.pixels.t), _mm256_cvtepu8_epi16(queue.pixels.c),
              _mm256_cvtepu8_epi16(queue.w));
}

// 16-bit lanes of four pixels added into eight unsigned 32-bit lanes,
// within each 128-bit half: channel k of pixels 0 and 1 in lane k, of
// pixels 2 and 3 in lane k + 4.
PRIMOVA_AVX2 inline __m256i addHalves(__m256i lanes, __m256i v)
{
    const __m256i zero = _mm256_setzero_si256();
    lanes = _mm256_add_epi32(lanes, _mm256_unpacklo_epi16(v, zero));
    return _mm256_add_epi32(lanes, _mm256_unpackhi_epi16(v, zero));
}

// Eight 32-bit lanes into 64-bit channel totals (lanes k and k + 4).
PRIMOVA_AVX2 inline void foldLanes(__m256i& lanes, std::int64_t* totals, int channels)
{
    alignas(32) std::uint32_t v[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(v), lanes);
    for (int k = 0; k < channels; ++k)
        totals[k] += std::int64_t(v[k]) + v[k + 4];
    lanes = _mm256_setzero_si256();
}

// Products of four pixels in 16-bit lanes times their weights, added into
// eight 32-bit lanes as addHalves lays them out.
PRIMOVA_AVX2 inline __m256i addWeighted(__m256i lanes, __m256i products, __m256i w)
{
    const __m256i low = _mm256_mullo_epi32(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(products)),
                                           _mm256_cvtepu16_epi32(_mm256_castsi256_si128(w)));
    const __m256i high = _mm256_mullo_epi32(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(products, 1)),
                                            _mm256_cvtepu16_epi32(_mm256_extracti128_si256(w, 1)));
    return _mm256_add_epi32(lanes, _mm256_add_epi32(low, high));
}

} // namespace

PRIMOVA_AVX2 void weightedSumsAvx2(Plane target, Plane current, Plane weights, const Scanline* runs,
                                   std::size_t count, ChannelSums& out)
{
    // A 32-bit lane takes two values of at most 64 * 255 a group; the
    // weights add up in 16-bit lanes, at most 64 a group.
    constexpr std::int64_t room = 1023;
    __m256i ts = _mm256_setzero_si256(), cs = _mm256_setzero_si256(), ws = _mm256_setzero_si256();
    std::int64_t left = room;
    const auto fold = [&]() PRIMOVA_AVX2 {
        foldLanes(ts, out.target, 3);
        foldLanes(cs, out.current, 3);
        // Every channel's lane holds the pixel's weight; the alpha lanes' are counted.
        alignas(32) std::uint16_t w16[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(w16), ws);
        out.count += std::int64_t(w16[3]) + w16[7] + w16[11] + w16[15];
        ws = _mm256_setzero_si256();
        left = room;
    };
    forWeightedGroups(target, current, weights, runs, count, [&](__m256i t, __m256i c, __m256i w) PRIMOVA_AVX2 {
        ts = addHalves(ts, _mm256_mullo_epi16(w, t));
        cs = addHalves(cs, _mm256_mullo_epi16(w, c));
        ws = _mm256_add_epi16(ws, w);
        if (--left == 0)
            fold();
    });
    fold();
}

PRIMOVA_AVX2 void weightedMomentsAvx2(Plane target, Plane current, Plane weights, const Scanline* runs,
                                      std::size_t count, MomentSums& out)
{
    // A lane takes two products of at most 64 * 65025 a group.
    constexpr std::int64_t room = 512;
    __m256i cc = _mm256_setzero_si256(), ct = _mm256_setzero_si256();
    std::int64_t left = room;
    const auto fold = [&]() PRIMOVA_AVX2 {
        foldLanes(cc, out.currentSquared, 3);
        foldLanes(ct, out.currentTarget, 3);
        left = room;
    };
    forWeightedGroups(target, current, weights, runs, count, [&](__m256i t, __m256i c, __m256i w) PRIMOVA_AVX2 {
        cc = addWeighted(cc, _mm256_mullo_epi16(c, c), w);
        ct = addWeighted(ct, _mm256_mullo_epi16(c, t), w);
        if (--left == 0)
            fold();
    });
    fold();
}

PRIMOVA_AVX2 std::uint64_t weightedBlendDeltaAvx2(Plane target, Plane current, Plane weights, const Scanline* runs,
                                                  std::size_t count, const BlendTerms& terms)
{
    // A lane takes two changes of at most 64 * 255 * 510 a group: 128
    // groups stay within a signed 32-bit lane.
    constexpr std::int64_t room = 128;
    const Terms k = loadTerms(terms);
    __m256i lanes = _mm256_setzero_si256(), wide = _mm256_setzero_si256();
    std::int64_t left = room;
    const auto fold = [&]() PRIMOVA_AVX2 {
        wide = _mm256_add_epi64(wide, _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(lanes)),
                                                       _mm256_cvtepi32_epi64(_mm256_extracti128_si256(lanes, 1))));
        lanes = _mm256_setzero_si256();
        left = room;
    };
    forWeightedGroups(target, current, weights, runs, count, [&](__m256i t, __m256i c, __m256i w) PRIMOVA_AVX2 {
        const __m256i v = blend16(c, k);
        const __m256i e = _mm256_mullo_epi16(_mm256_sub_epi16(c, v), w);
        const __m256i f = _mm256_sub_epi16(_mm256_add_epi16(t, t), _mm256_add_epi16(v, c));
        lanes = _mm256_add_epi32(lanes, _mm256_madd_epi16(e, f));
        if (--left == 0)
            fold();
    });
    fold();
    alignas(32) std::int64_t totals[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(totals), wide);
    return std::uint64_t(totals[0]) + std::uint64_t(totals[1]) + std::uint64_t(totals[2]) + std::uint64_t(totals[3]);
}

// A tile row's eight pixels are one load: |t - c| by saturating
// subtractions, times the weight bytes in pairs (at most 2 * 255 * 64 in a
// signed 16-bit lane), widened to 32 bits and gathered over the band's rows
// before one horizontal sum a tile. A narrower last tile is the plain one.
PRIMOVA_AVX2 void tileBandAvx2(Plane target, Plane current, Plane weights, std::uint32_t y, std::uint32_t rows,
                               std::uint32_t width, std::uint32_t* sums)
{
    const std::uint32_t whole = width / placementTile;
    const __m256i ones = _mm256_set1_epi16(1);
    for (std::uint32_t i = 0; i < whole; ++i) {
        __m256i lanes = _mm256_setzero_si256();
        for (std::uint32_t r = y; r < y + rows; ++r) {
            const std::uint32_t x = i * placementTile;
            const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target.data + offsetOf(x, r, target.width)));
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(current.data + offsetOf(x, r, current.width)));
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights.data + offsetOf(x, r, weights.width)));
            const __m256i d = _mm256_or_si256(_mm256_subs_epu8(t, c), _mm256_subs_epu8(c, t));
            lanes = _mm256_add_epi32(lanes, _mm256_madd_epi16(_mm256_maddubs_epi16(d, w), ones));
        }
        const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
        const __m128i pair = _mm_add_epi32(half, _mm_unpackhi_epi64(half, half));
        sums[i] = std::uint32_t(_mm_cvtsi128_si32(_mm_add_epi32(pair, _mm_srli_si128(pair, 4))));
    }
    tileBandRest(target, current, weights, y, rows, width, whole, sums);
}

} // namespace pixel
} // namespace primova

#endif
