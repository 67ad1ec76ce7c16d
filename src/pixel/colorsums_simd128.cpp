// SPDX-License-Identifier: MIT
// colorsums_simd128.cpp - the SIMD128 channel sums.
//
// Byte sums go into 16-bit lanes, then into 64-bit totals, folded before the
// 16-bit lanes can overflow, so the sums are exact for any run list. Runs
// are short (a score's runs average about 20 pixels), so the loop over a
// run's groups is kept free of bookkeeping: the room left in the 16-bit lanes
// is checked once per run.
#include "pixel/simd128_p.h"

#ifdef PRIMOVA_SIMD128_KERNELS

namespace primova {
namespace pixel {
namespace {

using namespace simd128;

// A group of four pixels adds both halves into one set of 16-bit lanes, at
// most 2 * 255 a lane, so the lanes take 128 groups.
constexpr std::int64_t sumRoom = 128;

// The 16-bit lanes of four pixels added, as channel pairs of two pixels.
inline v128_t pairSum(const std::uint8_t* p)
{
    return wasm_i16x8_add(wasm_u16x8_load8x8(p), wasm_u16x8_load8x8(p + 8));
}

inline v128_t pairSum(v128_t pixels)
{
    return wasm_i16x8_add(wasm_u16x8_extend_low_u8x16(pixels), wasm_u16x8_extend_high_u8x16(pixels));
}

class ChannelTotal {
public:
    // Adds `groups` groups of four pixels from t and c, then one more group
    // (the run's tail, or a group of queued pixels).
    void addRun(const std::uint8_t* t, const std::uint8_t* c, std::int64_t groups, v128_t tTail, v128_t cTail)
    {
        if (groups + 1 > m_room) {
            fold();
            // Runs of 128 groups or more: fill the lanes, fold, go on.
            while (groups + 1 > m_room) {
                const std::int64_t now = m_room - 1;
                addGroups(t, c, now);
                t += 16 * now;
                c += 16 * now;
                groups -= now;
                fold();
            }
        }
        addGroups(t, c, groups);
        m_t16 = wasm_i16x8_add(m_t16, pairSum(tTail));
        m_c16 = wasm_i16x8_add(m_c16, pairSum(cTail));
        m_room -= groups + 1;
    }
    void finish(ChannelSums& out)
    {
        fold();
        out.target[0] += wasm_i64x2_extract_lane(m_tRG, 0);
        out.target[1] += wasm_i64x2_extract_lane(m_tRG, 1);
        out.target[2] += wasm_i64x2_extract_lane(m_tBA, 0);
        out.current[0] += wasm_i64x2_extract_lane(m_cRG, 0);
        out.current[1] += wasm_i64x2_extract_lane(m_cRG, 1);
        out.current[2] += wasm_i64x2_extract_lane(m_cBA, 0);
    }

private:
    void addGroups(const std::uint8_t* t, const std::uint8_t* c, std::int64_t groups)
    {
        v128_t t16 = m_t16, c16 = m_c16;
#pragma clang loop unroll(disable)
        for (const std::uint8_t* end = t + 16 * groups; t < end; t += 16, c += 16) {
            t16 = wasm_i16x8_add(t16, pairSum(t));
            c16 = wasm_i16x8_add(c16, pairSum(c));
        }
        m_t16 = t16;
        m_c16 = c16;
    }
    // The 16-bit lanes (channel pairs) as 32-bit channel sums r, g, b, a.
    static v128_t channels(v128_t v)
    {
        return wasm_i32x4_add(wasm_u32x4_extend_low_u16x8(v), wasm_u32x4_extend_high_u16x8(v));
    }
    void fold()
    {
        const v128_t t = channels(m_t16), c = channels(m_c16);
        m_tRG = wasm_i64x2_add(m_tRG, wasm_u64x2_extend_low_u32x4(t));
        m_tBA = wasm_i64x2_add(m_tBA, wasm_u64x2_extend_high_u32x4(t));
        m_cRG = wasm_i64x2_add(m_cRG, wasm_u64x2_extend_low_u32x4(c));
        m_cBA = wasm_i64x2_add(m_cBA, wasm_u64x2_extend_high_u32x4(c));
        m_t16 = wasm_i16x8_splat(0);
        m_c16 = wasm_i16x8_splat(0);
        m_room = sumRoom;
    }

    v128_t m_t16 = wasm_i16x8_splat(0), m_c16 = wasm_i16x8_splat(0);
    v128_t m_tRG = wasm_i64x2_splat(0), m_tBA = wasm_i64x2_splat(0);
    v128_t m_cRG = wasm_i64x2_splat(0), m_cBA = wasm_i64x2_splat(0);
    std::int64_t m_room = sumRoom;
};

} // namespace

void sumsSimd128(Plane target, Plane current, const Scanline* runs, std::size_t count, ChannelSums& out)
{
    const std::uint32_t width = target.width < current.width ? target.width : current.width;
    ChannelTotal sums;
    PixelQueue queue;
    std::int64_t pixels = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* c = current.data + offsetOf(run.x1, run.y, current.width);
        const std::int64_t n = std::int64_t(run.x2) - run.x1 + 1;
        pixels += n;
        if (n == 1) {
            if (queue.push(t, c)) {
                sums.addRun(t, c, 0, queue.t, queue.c);
                queue.clear();
            }
            continue;
        }
        Tail tail;
        if (tailOf(run.x1, n, width, tail))
            sums.addRun(t, c, n >> 2, wasm_v128_and(wasm_v128_load(t + tail.offset), tail.pixels),
                        wasm_v128_and(wasm_v128_load(c + tail.offset), tail.pixels));
        else
            sums.addRun(t, c, 0, loadPixels(t, n), loadPixels(c, n));
    }
    // Unfilled lanes are zero.
    if (queue.count > 0)
        sums.addRun(nullptr, nullptr, 0, queue.t, queue.c);
    sums.finish(out);
    out.count += pixels;
}

} // namespace pixel
} // namespace primova

#endif
