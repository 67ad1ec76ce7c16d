// SPDX-License-Identifier: MIT
// colorsums_avx512.cpp - the AVX-512 channel sums, eight pixels at a time.
//
// As in the AVX2 form, byte sums go into 16-bit lanes, then 32-bit lanes,
// then 64-bit totals, each folded into the next before it can overflow.

#include "pixel/avx512_p.h"

#ifdef PRIMOVA_AVX512_KERNELS

#include "pixel/avx2_p.h"

namespace primova {
namespace pixel {
namespace {

using namespace avx512;

// Channel sums in 16-bit lanes, which take 256 groups of eight pixels (255
// each), then in 32-bit lanes, which take 2^24 pixels, then in 64 bits.
// Lane j of either width holds channel j % 4.
class ChannelTotal512 {
public:
    PRIMOVA_AVX512 ChannelTotal512()
        : m_t16(_mm512_setzero_si512()), m_c16(_mm512_setzero_si512()), m_t32(_mm512_setzero_si512()),
          m_c32(_mm512_setzero_si512())
    {
    }
    // Adds groups of eight pixels from t and c, then the last `tail` (0 to
    // 7) pixels masked.
    PRIMOVA_AVX512 void addRun(const std::uint8_t* t, const std::uint8_t* c, std::int64_t groups, std::int64_t tail)
    {
        m_pixels32 += std::uint64_t(groups * 8 + tail);
        while (groups > 0) {
            const std::int64_t stretch = groups < m_room ? groups : m_room;
            __m512i t16 = m_t16, c16 = m_c16;
            for (std::int64_t i = 0; i < stretch; ++i, t += 32, c += 32) {
                t16 = _mm512_add_epi16(t16, widen8(t));
                c16 = _mm512_add_epi16(c16, widen8(c));
            }
            m_t16 = t16;
            m_c16 = c16;
            groups -= stretch;
            spend(stretch);
        }
        if (tail > 0) {
            const __mmask32 bytes = __mmask32((std::uint64_t(1) << (4 * tail)) - 1);
            m_t16 = _mm512_add_epi16(m_t16, widen8Masked(t, bytes));
            m_c16 = _mm512_add_epi16(m_c16, widen8Masked(c, bytes));
            spend(1);
        }
    }
    // Four queued pixels (fewer, masked to zero) into the low lanes.
    PRIMOVA_AVX512 void addQueued(__m128i t, __m128i c, std::uint32_t pixels)
    {
        m_pixels32 += pixels;
        m_t16 = _mm512_add_epi16(m_t16, _mm512_zextsi256_si512(_mm256_cvtepu8_epi16(t)));
        m_c16 = _mm512_add_epi16(m_c16, _mm512_zextsi256_si512(_mm256_cvtepu8_epi16(c)));
        spend(1);
    }
    PRIMOVA_AVX512 void finish(ChannelSums& out)
    {
        fold16();
        fold32();
        for (int k = 0; k < 3; ++k) {
            out.target[k] += m_target[k];
            out.current[k] += m_current[k];
        }
    }

private:
    PRIMOVA_AVX512 void spend(std::int64_t groups)
    {
        m_room -= groups;
        if (m_room == 0)
            fold16();
    }
    PRIMOVA_AVX512 void fold16()
    {
        m_t32 = _mm512_add_epi32(m_t32, _mm512_cvtepu16_epi32(_mm512_castsi512_si256(m_t16)));
        m_t32 = _mm512_add_epi32(m_t32, _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(m_t16, 1)));
        m_c32 = _mm512_add_epi32(m_c32, _mm512_cvtepu16_epi32(_mm512_castsi512_si256(m_c16)));
        m_c32 = _mm512_add_epi32(m_c32, _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(m_c16, 1)));
        m_t16 = _mm512_setzero_si512();
        m_c16 = _mm512_setzero_si512();
        m_room = 256;
        if (m_pixels32 >= (std::uint64_t(1) << 24))
            fold32();
    }
    PRIMOVA_AVX512 void fold32()
    {
        alignas(64) std::uint32_t t[16];
        alignas(64) std::uint32_t c[16];
        _mm512_store_si512(t, m_t32);
        _mm512_store_si512(c, m_c32);
        for (int k = 0; k < 3; ++k) {
            m_target[k] += std::int64_t(t[k]) + t[k + 4] + t[k + 8] + t[k + 12];
            m_current[k] += std::int64_t(c[k]) + c[k + 4] + c[k + 8] + c[k + 12];
        }
        m_t32 = _mm512_setzero_si512();
        m_c32 = _mm512_setzero_si512();
        m_pixels32 = 0;
    }

    __m512i m_t16, m_c16, m_t32, m_c32;
    std::int64_t m_room = 256;
    std::uint64_t m_pixels32 = 0;
    std::int64_t m_target[3] = {0, 0, 0};
    std::int64_t m_current[3] = {0, 0, 0};
};

} // namespace

PRIMOVA_AVX512 void sumsAvx512(Plane target, Plane current, const Scanline* runs, std::size_t count,
                               ChannelSums& out)
{
    ChannelTotal512 sums;
    avx2::PixelQueue queue;
    std::int64_t pixels = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const RunStart run = runStart(runs[i], target, current);
        if (run.pixels == 0)
            continue;
        const std::uint8_t* t = run.target;
        const std::uint8_t* c = run.current;
        const std::int64_t n = run.pixels;
        pixels += n;
        if (n == 1) {
            if (queue.push(t, c)) {
                sums.addQueued(queue.t, queue.c, 4);
                queue.clear();
            }
            continue;
        }
        sums.addRun(t, c, n >> 3, n & 7);
    }
    // Unfilled lanes are zero.
    if (queue.count > 0)
        sums.addQueued(queue.t, queue.c, std::uint32_t(queue.count));
    sums.finish(out);
    out.count += pixels;
}

} // namespace pixel
} // namespace primova

#endif
