// SPDX-License-Identifier: MIT
// simd128_p.h - the WebAssembly SIMD128 tier: its kernels and their building
// blocks.
//
// The AVX2 tier's arithmetic (avx2_p.h) in 128-bit vectors: four pixels are
// widened into two sets of eight 16-bit lanes (pixels 0 and 1, pixels 2 and
// 3), and every step is done on both. SIMD128 has no masked loads, and runs
// are short (about 20 pixels in a search), so the kernels that only read
// take a run's last one to three pixels in one load of four whole pixels
// inside the row and mask the lanes that are not theirs (Tail), with no
// branch on how many there are; the kernels that write load and store them
// four or eight bytes and a lane at a time. One-pixel runs queue up into
// groups of four. There is no 16-bit multiply-high either: the blend's
// (v * 257) >> 16 is (v + (v >> 8)) >> 8, the same for every v up to 65280
// (and v never exceeds 65279, see BlendTerms). Every kernel here equals its
// plain twin bit for bit. Where the tier is built: tier_p.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/base/scanline.h>

#include "pixel/blend_p.h"
#include "pixel/colorsums_p.h"
#include "pixel/moments_p.h"
#include "pixel/plane_p.h"
#include "pixel/tier_p.h"

#ifdef PRIMOVA_SIMD128_KERNELS
#include <wasm_simd128.h>

namespace primova {
namespace pixel {

// The SIMD128 forms of sumsPlain (colorsums_p.h), blendPlain (blend_p.h),
// differenceDeltaPlain (difference_p.h), blendDeltaPlain and
// blendDeltaStorePlain (energy_p.h), with the same contracts.
void sumsSimd128(Plane target, Plane current, const Scanline* runs, std::size_t count, ChannelSums& out);
// The SIMD128 form of momentsPlain (moments_p.h).
void momentsSimd128(Plane target, Plane current, const Scanline* runs, std::size_t count, MomentSums& out);
void blendSimd128(std::uint8_t* image, std::uint32_t width, const Scanline* runs, std::size_t count,
                  const BlendTerms& terms);
std::uint64_t differenceDeltaSimd128(Plane target, Plane before, Plane after, const Scanline* runs,
                                     std::size_t count);
std::uint64_t blendDeltaSimd128(Plane target, Plane current, const Scanline* runs, std::size_t count,
                                const BlendTerms& terms);
std::uint64_t blendDeltaStoreSimd128(Plane target, Plane current, std::uint8_t* out, std::uint32_t outWidth,
                                     const Scanline* runs, std::size_t count, const BlendTerms& terms);

namespace simd128 {

// Four pixels in 16-bit lanes: pixels 0 and 1 in lo, 2 and 3 in hi.
struct Quad {
    v128_t lo, hi;
};

inline Quad widen(const std::uint8_t* p)
{
    return {wasm_u16x8_load8x8(p), wasm_u16x8_load8x8(p + 8)};
}

inline Quad widen(v128_t v)
{
    return {wasm_u16x8_extend_low_u8x16(v), wasm_u16x8_extend_high_u8x16(v)};
}

// The first `pixels` (1 to 3) pixels at p, zero in the other lanes.
inline v128_t loadPixels(const std::uint8_t* p, std::int64_t pixels)
{
    if (pixels == 1)
        return wasm_v128_load32_zero(p);
    const v128_t two = wasm_v128_load64_zero(p);
    return pixels == 2 ? two : wasm_v128_load32_lane(p + 8, two, 2);
}

inline Quad widenPixels(const std::uint8_t* p, std::int64_t pixels)
{
    return widen(loadPixels(p, pixels));
}

inline v128_t narrow(Quad v)
{
    return wasm_u8x16_narrow_i16x8(v.lo, v.hi);
}

// Stores the first `pixels` (1 to 3) pixels of v.
inline void storePixels(std::uint8_t* p, v128_t v, std::int64_t pixels)
{
    if (pixels == 1) {
        wasm_v128_store32_lane(p, v, 0);
        return;
    }
    wasm_v128_store64_lane(p, v, 0);
    if (pixels == 3)
        wasm_v128_store32_lane(p + 8, v, 2);
}

// Byte masks of whole pixels, read at an offset: topPixels(k) selects the
// last k of four pixels, bottomPixels(k) the first k (k from 0 to 3).
alignas(16) inline constexpr std::int32_t pixelLanes[12] = {0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 0, 0};

inline v128_t topPixels(std::int64_t k)
{
    return wasm_v128_load(&pixelLanes[k]);
}

inline v128_t bottomPixels(std::int64_t k)
{
    return wasm_v128_load(&pixelLanes[8 - k]);
}

inline Quad widenMask(v128_t mask)
{
    return {wasm_i16x8_extend_low_i8x16(mask), wasm_i16x8_extend_high_i8x16(mask)};
}

// Where a run's last n & 3 pixels, those its full groups leave (maybe
// none), are read in one load of four whole pixels without a branch on
// their number: the run's last four pixels when it ends in column 3 or
// later, else the four from its first pixel. `pixels` masks the tail's
// lanes; the other lanes hold pixels that must not count (summed already,
// or outside the run).
struct Tail {
    std::ptrdiff_t offset; // bytes from the run's first pixel
    v128_t pixels;
};

// False when neither four pixels fit (rows narrower than four pixels).
inline bool tailOf(std::int32_t x1, std::int64_t n, std::uint32_t width, Tail& tail)
{
    if (x1 + n >= 4) {
        tail.offset = 4 * std::ptrdiff_t(n - 4);
        tail.pixels = topPixels(n & 3);
        return true;
    }
    // Here n < 4, so all of the run is the tail.
    if (std::int64_t(x1) + 4 <= std::int64_t(width)) {
        tail.offset = 0;
        tail.pixels = bottomPixels(n);
        return true;
    }
    return false;
}

// 16-bit lanes of the first `pixels` (1 to 3) pixels of four.
inline Quad pixelMask(std::int64_t pixels)
{
    const v128_t n = wasm_i16x8_splat(static_cast<std::int16_t>(pixels));
    return {wasm_i16x8_gt(n, wasm_i16x8_const(0, 0, 0, 0, 1, 1, 1, 1)),
            wasm_i16x8_gt(n, wasm_i16x8_const(2, 2, 2, 2, 3, 3, 3, 3))};
}

// BlendTerms spread over the lanes of two pixels.
struct Terms {
    v128_t inverse;
    v128_t offset;
    v128_t carry;
};

inline Terms loadTerms(const BlendTerms& terms)
{
    Terms k;
    k.inverse = wasm_i16x8_splat(static_cast<std::int16_t>(terms.inverse));
    const std::int16_t o0 = std::int16_t(terms.offset[0]), o1 = std::int16_t(terms.offset[1]),
                       o2 = std::int16_t(terms.offset[2]), o3 = std::int16_t(terms.offset[3]);
    k.offset = wasm_i16x8_make(o0, o1, o2, o3, o0, o1, o2, o3);
    const std::int16_t c0 = std::int16_t(terms.carry[0]), c1 = std::int16_t(terms.carry[1]),
                       c2 = std::int16_t(terms.carry[2]), c3 = std::int16_t(terms.carry[3]);
    k.carry = wasm_i16x8_make(c0, c1, c2, c3, c0, c1, c2, c3);
    return k;
}

// The blended channels of 8 lanes d (see BlendTerms).
inline v128_t blend8(v128_t d, const Terms& k)
{
    const v128_t p = wasm_i16x8_mul(d, k.inverse);
    const v128_t q = wasm_u16x8_shr(wasm_i16x8_add(p, k.carry), 8);
    const v128_t v = wasm_i16x8_add(wasm_i16x8_add(p, k.offset), q);
    return wasm_u16x8_shr(wasm_i16x8_add(v, wasm_u16x8_shr(v, 8)), 8);
}

inline Quad blend(Quad d, const Terms& k)
{
    return {blend8(d.lo, k), blend8(d.hi, k)};
}

// (t - to)^2 - (t - from)^2 per channel, summed in pairs into 32-bit lanes,
// e masked by laneMask.
inline v128_t change8(v128_t t, v128_t from, v128_t to, v128_t laneMask)
{
    const v128_t e = wasm_v128_and(wasm_i16x8_sub(from, to), laneMask);
    const v128_t f = wasm_i16x8_sub(wasm_i16x8_add(t, t), wasm_i16x8_add(to, from));
    return wasm_i32x4_dot_i16x8(e, f);
}

inline v128_t change8(v128_t t, v128_t from, v128_t to)
{
    const v128_t e = wasm_i16x8_sub(from, to);
    const v128_t f = wasm_i16x8_sub(wasm_i16x8_add(t, t), wasm_i16x8_add(to, from));
    return wasm_i32x4_dot_i16x8(e, f);
}

// The changes of four pixels, both halves added: at most 4 * 65025 a lane.
inline v128_t change(Quad t, Quad from, Quad to)
{
    return wasm_i32x4_add(change8(t.lo, from.lo, to.lo), change8(t.hi, from.hi, to.hi));
}

inline v128_t changeMasked(Quad t, Quad from, Quad to, Quad laneMask)
{
    return wasm_i32x4_add(change8(t.lo, from.lo, to.lo, laneMask.lo), change8(t.hi, from.hi, to.hi, laneMask.hi));
}

// Changes of the squared difference accumulate in 32-bit lanes, which take
// 4096 groups of four pixels (a lane gains at most 4 * 65025 per group)
// before they are moved into 64-bit lanes. One set of lanes: the additions
// into it are never what a group waits for.
constexpr std::int64_t changeRoom = 4096;

struct ChangeLanes {
    v128_t lanes, wide;
    std::int64_t room;

    ChangeLanes() : lanes(wasm_i32x4_splat(0)), wide(wasm_i64x2_splat(0)), room(changeRoom) {}
    // Adds one group's changes.
    void add(v128_t change)
    {
        lanes = wasm_i32x4_add(lanes, change);
        if (--room == 0)
            flush();
    }
    void flush()
    {
        wide = wasm_i64x2_add(wide, wasm_i64x2_add(wasm_i64x2_extend_low_i32x4(lanes),
                                                   wasm_i64x2_extend_high_i32x4(lanes)));
        lanes = wasm_i32x4_splat(0);
        room = changeRoom;
    }
    std::uint64_t total()
    {
        flush();
        return std::uint64_t(wasm_i64x2_extract_lane(wide, 0)) + std::uint64_t(wasm_i64x2_extract_lane(wide, 1));
    }
};

// Calls group(at) for the run's full groups of four pixels, `at` bytes from
// its first pixel, and spends the lanes' room on them (at least one group's
// room is left afterwards, for the tail).
template <typename Group>
inline void forGroups(std::int64_t groups, ChangeLanes& lanes, Group&& group)
{
    std::ptrdiff_t at = 0;
    while (groups >= lanes.room) {
        // The lanes fill up within this run (rare): fill them, flush, go on.
        for (const std::ptrdiff_t end = at + 16 * std::ptrdiff_t(lanes.room); at < end; at += 16)
            lanes.lanes = wasm_i32x4_add(lanes.lanes, group(at));
        groups -= lanes.room;
        lanes.flush();
    }
    v128_t sum = lanes.lanes;
#pragma clang loop unroll(disable)
    for (const std::ptrdiff_t end = at + 16 * std::ptrdiff_t(groups); at < end; at += 16)
        sum = wasm_i32x4_add(sum, group(at));
    lanes.lanes = sum;
    lanes.room -= groups;
}

// Single pixels (the one-pixel runs of lines and curves) queue up in a
// register until four of them make a group; the order of pixels does not
// matter to any sum. The queue fills from the top lane down.
struct PixelQueue {
    v128_t t, c;
    int count;

    PixelQueue() : t(wasm_i32x4_splat(0)), c(wasm_i32x4_splat(0)), count(0) {}
    // True when the queue holds four pixels.
    bool push(const std::uint8_t* tp, const std::uint8_t* cp)
    {
        t = wasm_i32x4_shuffle(t, wasm_v128_load32_splat(tp), 1, 2, 3, 4);
        c = wasm_i32x4_shuffle(c, wasm_v128_load32_splat(cp), 1, 2, 3, 4);
        return ++count == 4;
    }
    // 16-bit lanes of the queued pixels (the top `count` ones).
    Quad mask() const
    {
        const v128_t empty = wasm_i16x8_splat(static_cast<std::int16_t>(3 - count));
        return {wasm_i16x8_gt(wasm_i16x8_const(0, 0, 0, 0, 1, 1, 1, 1), empty),
                wasm_i16x8_gt(wasm_i16x8_const(2, 2, 2, 2, 3, 3, 3, 3), empty)};
    }
    void clear()
    {
        t = wasm_i32x4_splat(0);
        c = wasm_i32x4_splat(0);
        count = 0;
    }
};

} // namespace simd128
} // namespace pixel
} // namespace primova

#endif
