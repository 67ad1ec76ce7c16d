// SPDX-License-Identifier: MIT
// weighted_simd128.cpp - the SIMD128 weighted kernels.
//
// The AVX2 weighted kernels' arithmetic (weighted_avx2.cpp) on the SIMD128
// tier's halves of four pixels (simd128_p.h): w * t and w * c in 16-bit
// lanes, w times a channel's change signed in 16 bits before the dot
// product, the products behind the alpha fit weighted in 32-bit lanes. A
// run's last one to three pixels are loaded with zeros past them, so their
// empty lanes have weight 0.
#include "pixel/simd128_p.h"
#include "pixel/weighted_p.h"

#ifdef PRIMOVA_SIMD128_KERNELS

namespace primova {
namespace pixel {
namespace {

using namespace simd128;

// Calls group(t, c, w) with each group of four pixels of the runs, a run's
// last one to three pixels (one-pixel runs too) with zero weight in their
// empty lanes. One call site for each: the page's module stays small, and
// weighted runs are not the default.
template <typename Group>
inline void forWeightedGroups(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                              Group&& group)
{
    forWeightedRuns(target, current, weights, runs, count,
                    [&](const std::uint8_t* t, const std::uint8_t* c, const std::uint8_t* w, std::int64_t n) {
                        for (std::int64_t g = n; g > 0; g -= 4, t += 16, c += 16, w += 16) {
                            if (g >= 4)
                                group(widen(t), widen(c), widen(w));
                            else
                                group(widenPixels(t, g), widenPixels(c, g), widenPixels(w, g));
                        }
                    });
}

// Four pixels' 16-bit lanes added into four unsigned 32-bit lanes, one per
// channel.
inline v128_t addQuad(v128_t lanes, Quad v)
{
    lanes = wasm_i32x4_add(lanes, wasm_u32x4_extend_low_u16x8(v.lo));
    lanes = wasm_i32x4_add(lanes, wasm_u32x4_extend_high_u16x8(v.lo));
    lanes = wasm_i32x4_add(lanes, wasm_u32x4_extend_low_u16x8(v.hi));
    return wasm_i32x4_add(lanes, wasm_u32x4_extend_high_u16x8(v.hi));
}

inline void foldLanes(v128_t& lanes, std::int64_t* totals)
{
    totals[0] += std::int64_t(std::uint32_t(wasm_i32x4_extract_lane(lanes, 0)));
    totals[1] += std::int64_t(std::uint32_t(wasm_i32x4_extract_lane(lanes, 1)));
    totals[2] += std::int64_t(std::uint32_t(wasm_i32x4_extract_lane(lanes, 2)));
    totals[3] += std::int64_t(std::uint32_t(wasm_i32x4_extract_lane(lanes, 3)));
    lanes = wasm_i32x4_splat(0);
}

// The products of one half, in 16-bit lanes, times its weights, in 32-bit
// lanes.
inline v128_t weightedHalf(v128_t products, v128_t w)
{
    return wasm_i32x4_add(wasm_i32x4_mul(wasm_u32x4_extend_low_u16x8(products), wasm_u32x4_extend_low_u16x8(w)),
                          wasm_i32x4_mul(wasm_u32x4_extend_high_u16x8(products), wasm_u32x4_extend_high_u16x8(w)));
}

} // namespace

void weightedSumsSimd128(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                         ChannelSums& out)
{
    // A lane takes four values of at most 64 * 255 a group.
    constexpr std::int64_t room = 32768;
    v128_t ts = wasm_i32x4_splat(0), cs = wasm_i32x4_splat(0), ws = wasm_i32x4_splat(0);
    std::int64_t left = room;
    std::int64_t totals[3][4] = {};
    const auto fold = [&] {
        foldLanes(ts, totals[0]);
        foldLanes(cs, totals[1]);
        foldLanes(ws, totals[2]);
        left = room;
    };
    forWeightedGroups(target, current, weights, runs, count, [&](Quad t, Quad c, Quad w) {
        ts = addQuad(ts, {wasm_i16x8_mul(w.lo, t.lo), wasm_i16x8_mul(w.hi, t.hi)});
        cs = addQuad(cs, {wasm_i16x8_mul(w.lo, c.lo), wasm_i16x8_mul(w.hi, c.hi)});
        ws = addQuad(ws, w);
        if (--left == 0)
            fold();
    });
    fold();
    for (int k = 0; k < 3; ++k) {
        out.target[k] += totals[0][k];
        out.current[k] += totals[1][k];
    }
    out.count += totals[2][3];
}

void weightedMomentsSimd128(Plane target, Plane current, Plane weights, const Scanline* runs, std::size_t count,
                            MomentSums& out)
{
    // A lane takes four products of at most 64 * 65025 a group.
    constexpr std::int64_t room = 256;
    v128_t cc = wasm_i32x4_splat(0), ct = wasm_i32x4_splat(0);
    std::int64_t left = room;
    std::int64_t totals[2][4] = {};
    const auto fold = [&] {
        foldLanes(cc, totals[0]);
        foldLanes(ct, totals[1]);
        left = room;
    };
    forWeightedGroups(target, current, weights, runs, count, [&](Quad t, Quad c, Quad w) {
        cc = wasm_i32x4_add(cc, wasm_i32x4_add(weightedHalf(wasm_i16x8_mul(c.lo, c.lo), w.lo),
                                               weightedHalf(wasm_i16x8_mul(c.hi, c.hi), w.hi)));
        ct = wasm_i32x4_add(ct, wasm_i32x4_add(weightedHalf(wasm_i16x8_mul(c.lo, t.lo), w.lo),
                                               weightedHalf(wasm_i16x8_mul(c.hi, t.hi), w.hi)));
        if (--left == 0)
            fold();
    });
    fold();
    for (int k = 0; k < 3; ++k) {
        out.currentSquared[k] += totals[0][k];
        out.currentTarget[k] += totals[1][k];
    }
}

std::uint64_t weightedBlendDeltaSimd128(Plane target, Plane current, Plane weights, const Scanline* runs,
                                        std::size_t count, const BlendTerms& terms)
{
    // A lane takes four changes of at most 64 * 255 * 510 a group: 64
    // groups stay within a signed 32-bit lane.
    constexpr std::int64_t room = 64;
    const Terms k = loadTerms(terms);
    v128_t lanes = wasm_i32x4_splat(0), wide = wasm_i64x2_splat(0);
    std::int64_t left = room;
    const auto fold = [&] {
        wide = wasm_i64x2_add(wide, wasm_i64x2_add(wasm_i64x2_extend_low_i32x4(lanes),
                                                   wasm_i64x2_extend_high_i32x4(lanes)));
        lanes = wasm_i32x4_splat(0);
        left = room;
    };
    const auto half = [&](v128_t t, v128_t c, v128_t w) {
        const v128_t v = blend8(c, k);
        const v128_t e = wasm_i16x8_mul(wasm_i16x8_sub(c, v), w);
        const v128_t f = wasm_i16x8_sub(wasm_i16x8_add(t, t), wasm_i16x8_add(v, c));
        return wasm_i32x4_dot_i16x8(e, f);
    };
    forWeightedGroups(target, current, weights, runs, count, [&](Quad t, Quad c, Quad w) {
        lanes = wasm_i32x4_add(lanes, wasm_i32x4_add(half(t.lo, c.lo, w.lo), half(t.hi, c.hi, w.hi)));
        if (--left == 0)
            fold();
    });
    fold();
    return std::uint64_t(wasm_i64x2_extract_lane(wide, 0)) + std::uint64_t(wasm_i64x2_extract_lane(wide, 1));
}

// A tile row's eight pixels are two loads, taken as the AVX2 form takes
// them: |t - c| by saturating subtractions, times the weight bytes in
// unsigned 16-bit lanes, widened pairwise to 32 bits over the band's rows.
void tileBandSimd128(Plane target, Plane current, Plane weights, std::uint32_t y, std::uint32_t rows,
                     std::uint32_t width, std::uint32_t* sums)
{
    const std::uint32_t whole = width / placementTile;
    const auto quarter = [](const std::uint8_t* t, const std::uint8_t* c, const std::uint8_t* w) {
        const v128_t tv = wasm_v128_load(t), cv = wasm_v128_load(c), wv = wasm_v128_load(w);
        const v128_t d = wasm_v128_or(wasm_u8x16_sub_sat(tv, cv), wasm_u8x16_sub_sat(cv, tv));
        const v128_t p = wasm_i16x8_add(wasm_u16x8_extmul_low_u8x16(d, wv), wasm_u16x8_extmul_high_u8x16(d, wv));
        return wasm_u32x4_extadd_pairwise_u16x8(p);
    };
    for (std::uint32_t i = 0; i < whole; ++i) {
        v128_t lanes = wasm_i32x4_splat(0);
        for (std::uint32_t r = y; r < y + rows; ++r) {
            const std::size_t tx = offsetOf(i * placementTile, r, target.width);
            const std::size_t cx = offsetOf(i * placementTile, r, current.width);
            const std::size_t wx = offsetOf(i * placementTile, r, weights.width);
            lanes = wasm_i32x4_add(lanes, quarter(target.data + tx, current.data + cx, weights.data + wx));
            lanes = wasm_i32x4_add(lanes, quarter(target.data + tx + 16, current.data + cx + 16, weights.data + wx + 16));
        }
        sums[i] = std::uint32_t(wasm_i32x4_extract_lane(lanes, 0)) + std::uint32_t(wasm_i32x4_extract_lane(lanes, 1)) +
                  std::uint32_t(wasm_i32x4_extract_lane(lanes, 2)) + std::uint32_t(wasm_i32x4_extract_lane(lanes, 3));
    }
    tileBandRest(target, current, weights, y, rows, width, whole, sums);
}

} // namespace pixel
} // namespace primova

#endif
