// SPDX-License-Identifier: MIT
// moments_simd128.cpp - the SIMD128 product sums.
//
// Two pixels at a time in eight 16-bit lanes, where a byte product fits
// unsigned; the products are widened into 32-bit lanes, folded into 64-bit
// totals before they can overflow. A run's odd last pixel is added alone.
#include "pixel/simd128_p.h"

#ifdef PRIMOVA_SIMD128_KERNELS

#include "pixel/moments_p.h"

namespace primova {
namespace pixel {
namespace {

class MomentTotal {
public:
    // Two pixels in 16-bit lanes.
    void addPair(v128_t t, v128_t c)
    {
        const v128_t cc = wasm_i16x8_mul(c, c);
        const v128_t ct = wasm_i16x8_mul(c, t);
        m_cc = wasm_i32x4_add(m_cc, wasm_u32x4_extend_low_u16x8(cc));
        m_cc = wasm_i32x4_add(m_cc, wasm_u32x4_extend_high_u16x8(cc));
        m_ct = wasm_i32x4_add(m_ct, wasm_u32x4_extend_low_u16x8(ct));
        m_ct = wasm_i32x4_add(m_ct, wasm_u32x4_extend_high_u16x8(ct));
        if (--m_room == 0)
            fold();
    }
    void addPixel(const std::uint8_t* t, const std::uint8_t* c)
    {
        for (int k = 0; k < 3; ++k) {
            m_currentSquared[k] += std::int64_t(std::uint32_t(c[k]) * c[k]);
            m_currentTarget[k] += std::int64_t(std::uint32_t(c[k]) * t[k]);
        }
    }
    void finish(MomentSums& out)
    {
        fold();
        for (int k = 0; k < 3; ++k) {
            out.currentSquared[k] += m_currentSquared[k];
            out.currentTarget[k] += m_currentTarget[k];
        }
    }

private:
    static constexpr std::int64_t pairRoom = 32768; // 2 * 65025 * 32768 < 2^32

    void fold()
    {
        for (int k = 0; k < 3; ++k) {
            m_currentSquared[k] += std::int64_t(lane(m_cc, k));
            m_currentTarget[k] += std::int64_t(lane(m_ct, k));
        }
        m_cc = wasm_i32x4_splat(0);
        m_ct = wasm_i32x4_splat(0);
        m_room = pairRoom;
    }
    static std::uint32_t lane(v128_t v, int k)
    {
        return k == 0 ? wasm_u32x4_extract_lane(v, 0)
                      : (k == 1 ? wasm_u32x4_extract_lane(v, 1) : wasm_u32x4_extract_lane(v, 2));
    }

    v128_t m_cc = wasm_i32x4_splat(0), m_ct = wasm_i32x4_splat(0);
    std::int64_t m_room = pairRoom;
    std::int64_t m_currentSquared[3] = {0, 0, 0};
    std::int64_t m_currentTarget[3] = {0, 0, 0};
};

} // namespace

void momentsSimd128(Plane target, Plane current, const Scanline* runs, std::size_t count, MomentSums& out)
{
    MomentTotal sums;
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* c = current.data + offsetOf(run.x1, run.y, current.width);
        const std::int64_t n = std::int64_t(run.x2) - run.x1 + 1;
        for (std::int64_t p = n >> 1; p > 0; --p, t += 8, c += 8)
            sums.addPair(wasm_u16x8_load8x8(t), wasm_u16x8_load8x8(c));
        if (n & 1)
            sums.addPixel(t, c);
    }
    sums.finish(out);
}

} // namespace pixel
} // namespace primova

#endif
