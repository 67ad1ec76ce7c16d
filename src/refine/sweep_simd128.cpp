// SPDX-License-Identifier: MIT
// sweep_simd128.cpp - the sweep passes a group of eight pixels at a time in
// two vectors of four lanes (lanes 0 to 3 and 4 to 7), the same float
// operations in the same lanes as the plain ones.
#include "refine/sweep_p.h"

#ifdef PRIMOVA_SIMD128_KERNELS

#include <wasm_simd128.h>

namespace primova {
namespace refine {

// Two vectors stand for the eight lanes of each channel, the a vectors for the lower four and the
// b vectors for the upper four. The sums pass fills them over all pieces before storing, and the
// move pass works on one plane in place. Both advance the weights by the padded length, so they
// stay in step with the pieces.
void sweepSumsSimd128(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights,
                      const float* const* planes, SweepLanes& lanes)
{
    // Loads what the lanes hold already, so the sums continue from there rather than from zero.
    v128_t a0 = wasm_v128_load(lanes.lane[0]), b0 = wasm_v128_load(lanes.lane[0] + 4);
    v128_t a1 = wasm_v128_load(lanes.lane[1]), b1 = wasm_v128_load(lanes.lane[1] + 4);
    v128_t a2 = wasm_v128_load(lanes.lane[2]), b2 = wasm_v128_load(lanes.lane[2] + 4);
    const float* w = weights;
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& p = pieces[i];
        const std::size_t at = pixelOf(p, width);
        const std::size_t n = paddedLength(p);
        const float* r0 = planes[0] + at;
        const float* r1 = planes[1] + at;
        const float* r2 = planes[2] + at;
        // Steps by eight although a vector holds four: pixel x + 4 must reach lane 4, not lane 0.
        // With a padded n there is no tail.
        for (std::size_t x = 0; x < n; x += 8) {
            const v128_t wa = wasm_v128_load(w + x), wb = wasm_v128_load(w + x + 4);
            a0 = wasm_f32x4_add(a0, wasm_f32x4_mul(wa, wasm_v128_load(r0 + x)));
            b0 = wasm_f32x4_add(b0, wasm_f32x4_mul(wb, wasm_v128_load(r0 + x + 4)));
            a1 = wasm_f32x4_add(a1, wasm_f32x4_mul(wa, wasm_v128_load(r1 + x)));
            b1 = wasm_f32x4_add(b1, wasm_f32x4_mul(wb, wasm_v128_load(r1 + x + 4)));
            a2 = wasm_f32x4_add(a2, wasm_f32x4_mul(wa, wasm_v128_load(r2 + x)));
            b2 = wasm_f32x4_add(b2, wasm_f32x4_mul(wb, wasm_v128_load(r2 + x + 4)));
        }
        w += n;
    }
    wasm_v128_store(lanes.lane[0], a0);
    wasm_v128_store(lanes.lane[0] + 4, b0);
    wasm_v128_store(lanes.lane[1], a1);
    wasm_v128_store(lanes.lane[1] + 4, b1);
    wasm_v128_store(lanes.lane[2], a2);
    wasm_v128_store(lanes.lane[2] + 4, b2);
}

void sweepMoveSimd128(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights,
                      float change, float* plane)
{
    const v128_t c = wasm_f32x4_splat(change);
    const float* w = weights;
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& p = pieces[i];
        float* r = plane + pixelOf(p, width);
        const std::size_t n = pieceLength(p);
        std::size_t x = 0;
        // Here groups of four are enough, because each pixel is changed on its own and no lane
        // order matters. A length of 13 takes three vectors and one single pixel, and nothing past
        // the piece is written.
        for (; x + 4 <= n; x += 4)
            wasm_v128_store(r + x, wasm_f32x4_sub(wasm_v128_load(r + x), wasm_f32x4_mul(wasm_v128_load(w + x), c)));
        for (; x < n; ++x)
            r[x] = r[x] - w[x] * change;
        // The step counts the padding: after 13 pixels the next weights start 16 further on.
        w += paddedLength(p);
    }
}

} // namespace refine
} // namespace primova

#endif
