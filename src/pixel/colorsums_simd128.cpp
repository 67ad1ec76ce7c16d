// SPDX-License-Identifier: MIT
// colorsums_simd128.cpp - the SIMD128 channel sums.
//
// Byte sums go into 16-bit lanes, then into 64-bit totals, folded before the
// 16-bit lanes can overflow, so the sums are exact for any run list.
#include "pixel/simd128_p.h"

#ifdef PRIMOVA_SIMD128_KERNELS

namespace primova {
namespace pixel {
namespace {

using namespace simd128;

// Channel sums in 16-bit lanes, one set for each half of a group of four
// pixels, which take 256 groups (255 a lane each), then in 64 bits.
class ChannelTotal {
public:
    ChannelTotal()
        : m_t16(zero()), m_c16(zero()), m_tRG(wasm_i64x2_splat(0)), m_tBA(wasm_i64x2_splat(0)),
          m_cRG(wasm_i64x2_splat(0)), m_cBA(wasm_i64x2_splat(0))
    {
    }
    // Adds groups of four pixels from t and c, then the `tail` (0 to 3)
    // pixels after them.
    void addRun(const std::uint8_t* t, const std::uint8_t* c, std::int64_t groups, std::int64_t tail)
    {
        Quad t16 = m_t16, c16 = m_c16;
        while (groups > 0) {
            const std::int64_t stretch = groups < m_room ? groups : m_room;
            for (std::int64_t i = 0; i < stretch; ++i, t += 16, c += 16) {
                t16 = add(t16, widen(t));
                c16 = add(c16, widen(c));
            }
            groups -= stretch;
            m_room -= stretch;
            if (m_room == 0) {
                m_t16 = t16;
                m_c16 = c16;
                fold16();
                t16 = m_t16;
                c16 = m_c16;
            }
        }
        if (tail > 0) {
            t16 = add(t16, widenPixels(t, tail));
            c16 = add(c16, widenPixels(c, tail));
            --m_room;
        }
        m_t16 = t16;
        m_c16 = c16;
        if (m_room == 0)
            fold16();
    }
    // One group of four (or, zero in the other lanes, fewer) pixels.
    void addGroup(Quad t, Quad c)
    {
        m_t16 = add(m_t16, t);
        m_c16 = add(m_c16, c);
        if (--m_room == 0)
            fold16();
    }
    void finish(ChannelSums& out)
    {
        fold16();
        out.target[0] += wasm_i64x2_extract_lane(m_tRG, 0);
        out.target[1] += wasm_i64x2_extract_lane(m_tRG, 1);
        out.target[2] += wasm_i64x2_extract_lane(m_tBA, 0);
        out.current[0] += wasm_i64x2_extract_lane(m_cRG, 0);
        out.current[1] += wasm_i64x2_extract_lane(m_cRG, 1);
        out.current[2] += wasm_i64x2_extract_lane(m_cBA, 0);
    }

private:
    static Quad zero() { return {wasm_i16x8_splat(0), wasm_i16x8_splat(0)}; }
    static Quad add(Quad a, Quad b) { return {wasm_i16x8_add(a.lo, b.lo), wasm_i16x8_add(a.hi, b.hi)}; }
    // The four pixels' 16-bit lanes as 32-bit channel sums r, g, b, a (at
    // most 4 * 256 * 255 each).
    static v128_t channels(Quad v)
    {
        return wasm_i32x4_add(wasm_i32x4_add(wasm_u32x4_extend_low_u16x8(v.lo), wasm_u32x4_extend_high_u16x8(v.lo)),
                              wasm_i32x4_add(wasm_u32x4_extend_low_u16x8(v.hi), wasm_u32x4_extend_high_u16x8(v.hi)));
    }
    void fold16()
    {
        const v128_t t = channels(m_t16), c = channels(m_c16);
        m_tRG = wasm_i64x2_add(m_tRG, wasm_u64x2_extend_low_u32x4(t));
        m_tBA = wasm_i64x2_add(m_tBA, wasm_u64x2_extend_high_u32x4(t));
        m_cRG = wasm_i64x2_add(m_cRG, wasm_u64x2_extend_low_u32x4(c));
        m_cBA = wasm_i64x2_add(m_cBA, wasm_u64x2_extend_high_u32x4(c));
        m_t16 = zero();
        m_c16 = zero();
        m_room = 256;
    }

    Quad m_t16, m_c16;
    v128_t m_tRG, m_tBA, m_cRG, m_cBA;
    std::int64_t m_room = 256;
};

} // namespace

void sumsSimd128(Plane target, Plane current, const Scanline* runs, std::size_t count, ChannelSums& out)
{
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
                sums.addGroup(widen(queue.t), widen(queue.c));
                queue.clear();
            }
            continue;
        }
        sums.addRun(t, c, n >> 2, n & 3);
    }
    // Unfilled lanes are zero.
    if (queue.count > 0)
        sums.addGroup(widen(queue.t), widen(queue.c));
    sums.finish(out);
    out.count += pixels;
}

} // namespace pixel
} // namespace primova

#endif
