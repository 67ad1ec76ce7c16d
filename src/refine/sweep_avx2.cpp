// SPDX-License-Identifier: MIT
// sweep_avx2.cpp - the sweep passes a group of eight pixels at a time, the
// same float operations in the same lanes as the plain ones.
#include "refine/sweep_p.h"

#include "pixel/avx2_p.h"

#ifdef PRIMOVA_AVX2_KERNELS

namespace primova {
namespace refine {

// Both passes walk the pieces in step with their padded weights, as the plain ones do. The sums
// keep one register per channel across all pieces and store them at the end, while the move writes
// each piece back as it goes.
PRIMOVA_AVX2 void sweepSumsAvx2(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights,
                                const float* const* planes, SweepLanes& lanes)
{
    // Starts from the lanes' present values, so a call adds to earlier sums.
    __m256 a0 = _mm256_loadu_ps(lanes.lane[0]);
    __m256 a1 = _mm256_loadu_ps(lanes.lane[1]);
    __m256 a2 = _mm256_loadu_ps(lanes.lane[2]);
    const float* w = weights;
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& p = pieces[i];
        const std::size_t at = pixelOf(p, width);
        const std::size_t n = paddedLength(p);
        const float* r0 = planes[0] + at;
        const float* r1 = planes[1] + at;
        const float* r2 = planes[2] + at;
        // n is a multiple of eight, so no tail is left; reads past the piece's end meet zero
        // weights.
        for (std::size_t x = 0; x < n; x += 8) {
            const __m256 wv = _mm256_loadu_ps(w + x);
            // Multiply and add stay separate: a fused operation rounds once and could give other
            // bits than the plain pass.
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(wv, _mm256_loadu_ps(r0 + x)));
            a1 = _mm256_add_ps(a1, _mm256_mul_ps(wv, _mm256_loadu_ps(r1 + x)));
            a2 = _mm256_add_ps(a2, _mm256_mul_ps(wv, _mm256_loadu_ps(r2 + x)));
        }
        w += n;
    }
    _mm256_storeu_ps(lanes.lane[0], a0);
    _mm256_storeu_ps(lanes.lane[1], a1);
    _mm256_storeu_ps(lanes.lane[2], a2);
}

PRIMOVA_AVX2 void sweepMoveAvx2(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights,
                                float change, float* plane)
{
    const __m256 c = _mm256_set1_ps(change);
    const float* w = weights;
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& p = pieces[i];
        float* r = plane + pixelOf(p, width);
        const std::size_t n = pieceLength(p);
        std::size_t x = 0;
        // Bounded by the true length, since a store beyond it would rewrite pixels outside the
        // piece. A length of 13 takes one vector and five single pixels.
        for (; x + 8 <= n; x += 8)
            _mm256_storeu_ps(r + x, _mm256_sub_ps(_mm256_loadu_ps(r + x), _mm256_mul_ps(_mm256_loadu_ps(w + x), c)));
        for (; x < n; ++x)
            r[x] = r[x] - w[x] * change;
        w += paddedLength(p);
    }
}

} // namespace refine
} // namespace primova

#endif
