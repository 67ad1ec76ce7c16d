// SPDX-License-Identifier: MIT
// climbsums_simd128.cpp - the candidate pass four pixels at a time: the same
// float operations in the same lanes as climbSumsPlain.
//
// The eight float lanes of each sum are two vectors, lanes 0 to 3 and 4 to
// 7, which take a piece's groups of four pixels in turn. A piece's last one
// to three pixels are loaded alone, zero in the other lanes (SIMD128 has no
// masked loads, and nothing past the piece may be read). A zero lane adds +0
// to every sum, which changes no float lane: a lane that starts at +0 and
// only ever adds never holds -0.
#include "refine/climbsums_p.h"

#ifdef PRIMOVA_SIMD128_KERNELS

#include <wasm_simd128.h>

#include "pixel/simd128_p.h"

namespace primova {
namespace refine {
namespace {

// Four of the eight lanes of every sum.
struct Lanes4 {
    v128_t qq, qe0, qe1, qe2, ee;
};

inline void clear(Lanes4& f)
{
    f.qq = f.qe0 = f.qe1 = f.qe2 = f.ee = wasm_f32x4_splat(0.0f);
}

// Where a piece's terms lie, from its first pixel.
struct Terms {
    const float* t;
    const float* e[4];
    const float* squares;
};

// Four pixels into the lanes.
template <bool Alpha>
inline void addGroup(Lanes4& f, v128_t t, v128_t gain, const v128_t* e, v128_t squares)
{
    const v128_t q = wasm_f32x4_mul(t, gain);
    f.qq = wasm_f32x4_add(f.qq, wasm_f32x4_mul(q, q));
    f.qe0 = wasm_f32x4_add(f.qe0, wasm_f32x4_mul(q, e[0]));
    f.qe1 = wasm_f32x4_add(f.qe1, wasm_f32x4_mul(q, e[1]));
    f.qe2 = wasm_f32x4_add(f.qe2, wasm_f32x4_mul(q, e[2]));
    v128_t ee = wasm_f32x4_add(wasm_f32x4_add(wasm_f32x4_mul(e[0], e[0]), wasm_f32x4_mul(e[1], e[1])),
                               wasm_f32x4_mul(e[2], e[2]));
    if (Alpha)
        ee = wasm_f32x4_add(ee, wasm_f32x4_mul(e[3], e[3]));
    f.ee = wasm_f32x4_add(f.ee, wasm_f32x4_sub(ee, squares));
}

// The four pixels at offset x.
template <bool Alpha>
inline void addFour(Lanes4& f, const Terms& terms, std::int64_t x, v128_t gain)
{
    v128_t e[4];
    e[0] = wasm_v128_load(terms.e[0] + x);
    e[1] = wasm_v128_load(terms.e[1] + x);
    e[2] = wasm_v128_load(terms.e[2] + x);
    if (Alpha)
        e[3] = wasm_v128_load(terms.e[3] + x);
    addGroup<Alpha>(f, wasm_v128_load(terms.t + x), gain, e, wasm_v128_load(terms.squares + x));
}

// The first 1 to 3 floats at p, zero in the other lanes: four-byte lanes,
// loaded as the pixel kernels load pixels.
inline v128_t loadFirst(const float* p, std::int64_t count)
{
    return pixel::simd128::loadPixels(reinterpret_cast<const std::uint8_t*>(p), count);
}

// The `count` (1 to 3) pixels at offset x.
template <bool Alpha>
inline void addFew(Lanes4& f, const Terms& terms, std::int64_t x, std::int64_t count, v128_t gain)
{
    v128_t e[4];
    e[0] = loadFirst(terms.e[0] + x, count);
    e[1] = loadFirst(terms.e[1] + x, count);
    e[2] = loadFirst(terms.e[2] + x, count);
    if (Alpha)
        e[3] = loadFirst(terms.e[3] + x, count);
    addGroup<Alpha>(f, loadFirst(terms.t + x, count), gain, e, loadFirst(terms.squares + x, count));
}

// Four float lanes added to four double lanes.
inline void addLanes(double* l, v128_t v)
{
    const v128_t lo = wasm_f64x2_promote_low_f32x4(v);
    const v128_t hi = wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(v, v, 2, 3, 2, 3));
    wasm_v128_store(l, wasm_f64x2_add(wasm_v128_load(l), lo));
    wasm_v128_store(l + 2, wasm_f64x2_add(wasm_v128_load(l + 2), hi));
}

// Lanes 0 to 3 (low) and 4 to 7 (high) of every sum into the double lanes.
inline void flush(Lanes4& low, Lanes4& high, ClimbLanes& lanes)
{
    const Lanes4* half[2] = {&low, &high};
    for (int h = 0; h < 2; ++h) {
        addLanes(lanes.lane[SumQQ] + 4 * h, half[h]->qq);
        addLanes(lanes.lane[SumQE] + 4 * h, half[h]->qe0);
        addLanes(lanes.lane[SumQE + 1] + 4 * h, half[h]->qe1);
        addLanes(lanes.lane[SumQE + 2] + 4 * h, half[h]->qe2);
        addLanes(lanes.lane[SumEE] + 4 * h, half[h]->ee);
    }
    clear(low);
    clear(high);
}

template <bool Alpha>
void climbSumsOf(const ClimbView& view, const Piece* pieces, std::size_t count, ClimbSums& out)
{
    ClimbLanes lanes;
    clearLanes(lanes);
    const v128_t gain = wasm_f32x4_splat(view.gain);
    Lanes4 low, high;
    clear(low);
    clear(high);
    std::int64_t pending = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& piece = pieces[i];
        if (piece.times != 1) {
            addRepeatedPiece(view, piece, lanes);
            continue;
        }
        const std::size_t at = regionOffset(view, piece.x1, piece.y);
        const Terms terms{view.through + at,
                          {view.error[0] + at, view.error[1] + at, view.error[2] + at,
                           Alpha ? view.error[3] + at : nullptr},
                          view.residualSquares + at};
        const std::int64_t n = std::int64_t(piece.x2) - piece.x1 + 1;
        std::int64_t x = 0;
        for (; x + 8 <= n; x += 8) {
            addFour<Alpha>(low, terms, x, gain);
            addFour<Alpha>(high, terms, x + 4, gain);
        }
        // Lanes 0 to 3 take the next group, lanes 4 to 7 the one after.
        Lanes4* next = &low;
        if (x + 4 <= n) {
            addFour<Alpha>(low, terms, x, gain);
            x += 4;
            next = &high;
        }
        if (x < n)
            addFew<Alpha>(*next, terms, x, n - x, gain);
        pending += n;
        if (pending >= flushPixels) {
            flush(low, high, lanes);
            pending = 0;
        }
    }
    flush(low, high, lanes);
    finishLanes(lanes, out);
}

} // namespace

void climbSumsSimd128(const ClimbView& view, const Piece* pieces, std::size_t count, ClimbSums& out)
{
    if (view.alphaChannel)
        climbSumsOf<true>(view, pieces, count, out);
    else
        climbSumsOf<false>(view, pieces, count, out);
}

} // namespace refine
} // namespace primova

#endif
