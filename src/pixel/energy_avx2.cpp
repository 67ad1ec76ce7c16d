// SPDX-License-Identifier: MIT
// energy_avx2.cpp - the AVX2 blend-and-score passes: blend four pixels at a
// time, take the change of their squared difference and, for the default
// energy, store them.
#include "pixel/avx2_p.h"

#ifdef PRIMOVA_AVX2_KERNELS

namespace primova {
namespace pixel {

using namespace avx2;

// Runs of two or more pixels are summed in groups of four with a masked tail, while one-pixel runs
// gather in a queue shared by the whole list. Neither image is written, so a pixel listed twice
// would be blended from the same current value both times.
PRIMOVA_AVX2 std::uint64_t blendDeltaAvx2(Plane target, Plane current, const Scanline* runs, std::size_t count,
                                          const BlendTerms& terms)
{
    const Terms k = loadTerms(terms);
    ChangeLanes lanes;
    PixelQueue queue;
    for (std::size_t i = 0; i < count; ++i) {
        const RunStart run = runStart(runs[i], target, current);
        if (run.pixels == 0)
            continue;
        const std::uint8_t* t = run.target;
        const std::uint8_t* c = run.current;
        const std::int64_t n = run.pixels;
        // A lone pixel would cost a masked group of its own, so four of them, from any rows, share
        // one. push returns true once the fourth is in, and the queue must be cleared before the
        // next push.
        if (n == 1) {
            if (queue.push(t, c)) {
                const __m256i c16 = _mm256_cvtepu8_epi16(queue.c);
                lanes.a = _mm256_add_epi32(lanes.a, change16(_mm256_cvtepu8_epi16(queue.t), c16, blend16(c16, k)));
                lanes.spend(1);
                queue.clear();
            }
            continue;
        }
        forGroups(n >> 2, lanes, [&](std::int64_t g) PRIMOVA_AVX2 {
            const __m256i c16 = widen(c + 16 * g);
            return change16(widen(t + 16 * g), c16, blend16(c16, k));
        });
        // For n = 7, one full group covers the first 16 bytes and the mask keeps the remaining
        // three pixels.
        if (n & 3) {
            const std::int64_t done = 16 * (n >> 2);
            const __m128i mask = pixelMask(n & 3);
            const __m256i c16 = widenMasked(c + done, mask);
            // Zeroed input lanes still blend to the colour's share, not to zero, so the change
            // needs the mask as well.
            lanes.b = _mm256_add_epi32(
                lanes.b, change16Masked(widenMasked(t + done, mask), c16, blend16(c16, k), _mm256_cvtepi8_epi16(mask)));
            lanes.spend(1);
        }
    }
    if (queue.count > 0) {
        const __m256i c16 = _mm256_cvtepu8_epi16(queue.c);
        lanes.a = _mm256_add_epi32(lanes.a, change16Masked(_mm256_cvtepu8_epi16(queue.t), c16, blend16(c16, k),
                                                           _mm256_cvtepi8_epi16(queue.mask())));
    }
    return lanes.total();
}

// There is no queue here: each blended pixel has to go to its own place in out, so a one-pixel run
// takes the masked tail.
PRIMOVA_AVX2 std::uint64_t blendDeltaStoreAvx2(Plane target, Plane current, std::uint8_t* out,
                                               std::uint32_t outWidth, const Scanline* runs, std::size_t count,
                                               const BlendTerms& terms)
{
    const Terms k = loadTerms(terms);
    ChangeLanes lanes;
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* c = current.data + offsetOf(run.x1, run.y, current.width);
        std::uint8_t* o = out + offsetOf(run.x1, run.y, outWidth);
        const std::int64_t n = std::int64_t(run.x2) - run.x1 + 1;
        forGroups(n >> 2, lanes, [&](std::int64_t g) PRIMOVA_AVX2 {
            const __m256i c16 = widen(c + 16 * g);
            // One blend feeds both the store and the change, so the sum describes the very pixels
            // written.
            const __m256i blended = blend16(c16, k);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * g), narrow(blended));
            return change16(widen(t + 16 * g), c16, blended);
        });
        if (n & 3) {
            const std::int64_t done = 16 * (n >> 2);
            const __m128i mask = pixelMask(n & 3);
            const __m256i c16 = widenMasked(c + done, mask);
            const __m256i blended = blend16(c16, k);
            // A full 16-byte store would overwrite pixels after the run, and on the last row could
            // pass the end of the image.
            storePixels(o + done, narrow(blended), n & 3);
            lanes.b = _mm256_add_epi32(
                lanes.b, change16Masked(widenMasked(t + done, mask), c16, blended, _mm256_cvtepi8_epi16(mask)));
            lanes.spend(1);
        }
    }
    return lanes.total();
}

} // namespace pixel
} // namespace primova

#endif
